# receiver_unity_by_folder(<folder>...): the libraries and programs built in
# the given folders compile the files of each source folder as one compiler
# run (a unity build), which parses the headers they share once instead of
# once a file. A folder's files therefore meet each other in one translation
# unit, in the order of their names; that asks of them what the test programs'
# batches ask of test files (see cmake/receiver_tests.cmake): file-local names
# (even inside `namespace {`) distinct within the folder, headers included at
# the top and never inside a namespace, and no `using namespace` at namespace
# scope where it could make a name ambiguous. A new file meets only the files
# of its own folder, so adding one never moves another folder's files.
#
# The files in RECEIVER_UNITY_SKIP still compile alone: their names collide
# with another file's of the same folder. Give a new file distinct names
# rather than adding it there.
# Configure with -DRECEIVER_LIBRARY_UNITY=OFF to compile every file alone.
option(RECEIVER_LIBRARY_UNITY "Compile the files of each library folder as one" ON)

set(RECEIVER_UNITY_SKIP
  application/app/request_checks.cpp
  application/app/signal_settings.cpp
  application/app/sub_objects.cpp
  data/parameters/receiver_parameter_table.cpp
  data/parameters/screen_parameter_table.cpp
  data/parameters/unit_tables.cpp
  data/screens/objects/grouping_definitions.cpp
  data/screens/navigation/key_automata.cpp
  data/screens/navigation/softkey_definitions.cpp
  extension/extension_module.cpp
  extension/startup_calls.cpp
  flashloader/loader.cpp
  graphics/display/display_driver.cpp
  graphics/display/sheet.cpp
  graphics/display/sheet_colour_slots.cpp
  graphics/display/sheet_composition.cpp
  graphics/display/sheet_output.cpp
  graphics/draw/graphic_context.cpp
  graphics/draw/graphic_drawing.cpp
  graphics/draw/graphic_shapes.cpp
  graphics/draw/graphic_text.cpp
  graphics/draw/line_engine.cpp
  graphics/text/image.cpp
  graphics/text/text_cursor.cpp
  graphics/text/text_layout.cpp
  graphics/text/typograph.cpp
  graphics/windows/window_operations.cpp
  input/notice/notice_user_errors.cpp
  input/views/number_reading.cpp
  input/views/textview.cpp
  input/views/textview_parse.cpp
  kernel/core/dispatcher_loop.cpp
  kernel/core/error_store.cpp
  kernel/core/memory_blocks.cpp
  kernel/core/queues.cpp
  kernel/core/semaphores.cpp
  kernel/core/translator.cpp
  kernel/drivers/frontpanel_driver.cpp
  kernel/drivers/nonvolatile_driver.cpp
  kernel/drivers/serial_channel.cpp
  kernel/drivers/timer_driver.cpp
  kernel/machines/automaton.cpp
  kernel/machines/state_machine.cpp
  kernel/sequences/sequence_elements.cpp
  kernel/sequences/stored_sequence.cpp
  links/channel/scc_ethernet_driver.cpp
  links/channel/scc_uart_driver.cpp
  links/channel/smc_uart_driver.cpp
  links/channel/uart_common.cpp
  links/network/lan_interface.cpp
  links/web/web_file_server.cpp
  modules/analog/if_panorama_module.cpp
  modules/analog/if_section_module.cpp
  modules/analog/preselector_module.cpp
  modules/buses/cpm_i2c.cpp
  modules/buses/dsp_host_port.cpp
  modules/buses/i2c_bus.cpp
  modules/dsp/if_section_c.cpp
  modules/dsp/if_section_measurements.cpp
  modules/dsp/if_section_settings.cpp
  modules/dsp/panorama_ddc.cpp
  paramdb/processes/prcsimlib_generate.cpp
  paramdb/protection/protection_interpreter.cpp
  paramdb/screen_parameters/parameter_checks.cpp
  paramdb/screen_parameters/parameter_requests.cpp
  paramdb/screen_parameters/parameter_runs.cpp
  paramdb/screen_parameters/parameter_transfers.cpp
  paramdb/store/system_events.cpp
  paramdb/store/userbase.cpp
  paramdb/units/unit_conversion.cpp
  remote/executor/blocks/memory_commands.cpp
  remote/executor/character_data/limit_settings.cpp
  remote/executor/character_data/trace_queries.cpp
  remote/executor/character_data/trace_settings.cpp
  remote/executor/queries/system_queries.cpp
  remote/language/scpi_text.cpp
  remote/language/scpi_token_handlers.cpp
  remote/session/remote_session.cpp
  remote/session/serial_session.cpp
  remote/udp_trace/udp_trace_sender.cpp
  remote/udp_trace/udp_trace_streams.cpp
  screens/fields/field_drawing.cpp
  screens/fields/field_editing.cpp
  screens/fields/field_life_cycle.cpp
  screens/fields/grouping_module.cpp
  screens/fields/grouping_validation.cpp
  screens/navigation/softkey_module.cpp
)

function(receiver_unity_by_folder)
  if(NOT RECEIVER_LIBRARY_UNITY)
    return()
  endif()
  foreach(folder IN LISTS ARGN)
    set(dir ${PROJECT_SOURCE_DIR}/${folder})
    if(NOT EXISTS ${dir}/CMakeLists.txt)
      continue()
    endif()
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "INTERFACE_LIBRARY")
        continue()
      endif()
      get_target_property(sources ${target} SOURCES)
      set(grouped FALSE)
      foreach(source IN LISTS sources)
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir} OUTPUT_VARIABLE path)
        cmake_path(RELATIVE_PATH path BASE_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE relative)
        if(NOT path MATCHES "\\.cpp$" OR relative IN_LIST RECEIVER_UNITY_SKIP
           OR NOT path MATCHES "^${PROJECT_SOURCE_DIR}/")
          continue()
        endif()
        cmake_path(GET relative PARENT_PATH group)
        # By full path: a relative name would be taken from the top folder and
        # miss the files of the folders that list their sources by name.
        set_source_files_properties(${path} DIRECTORY ${dir} PROPERTIES UNITY_GROUP ${group})
        set(grouped TRUE)
      endforeach()
      if(grouped)
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
      endif()
    endforeach()
  endforeach()
endfunction()
