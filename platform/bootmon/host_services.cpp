#include "platform/bootmon/host_services.h"

#include <cstdio>
#include <exception>

#include "platform/bootmon/picture_output.h"

namespace bootmon {

namespace {

// A picture that cannot be shown must not stop the program that shows it.
void show_in_file(const std::filesystem::path& path, const Picture& picture) {
    try {
        write_pbm_file(path, picture);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "boot monitor: %s\n", error.what());
    }
}

void show_on_terminal(const Picture& picture) {
    std::fputs(picture_as_text(picture).c_str(), stderr);
}

}  // namespace

ServiceVector host_service_vector(ByteChannel& channel,
                                  std::optional<std::filesystem::path> picture_file) {
    ServiceVector services;
    services.get_byte = [&channel] { return channel.get_byte(); };
    services.put_byte = [&channel](std::uint8_t byte) { channel.put_byte(byte); };
    if (picture_file) {
        services.show_picture = [path = *picture_file](const Picture& picture) {
            show_in_file(path, picture);
        };
    } else {
        services.show_picture = show_on_terminal;
    }
    // The board's watchdog has no counterpart here.
    services.keep_alive = [] {};
    return services;
}

}  // namespace bootmon
