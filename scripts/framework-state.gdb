# Prints the framework's memory blocks, associations and queues of a running
# firmware, then who holds the keys back and what the panel's screens wait
# for (the Agency's timers and work, the menus' orders and chain, the choice
# list's time-out and kept key, the editors, softkeys and groupings that
# disabled the key input, the automaton stacks) and where the kernel's
# thread stood: gdb -p PID -batch -x this file. It reads the types from
# debug information, which a Release build lacks: run it on a
# RelWithDebInfo build, the Release code with it. The chaos soak runs it on
# a firmware it finds silent or whose panel takes no key, and before the
# stop of any other seed that failed.
set pagination off
set print pretty off
python
import gdb
import re

def show(expression):
    return gdb.parse_and_eval(expression)

# The file-local variable `name` of the type named `type_name`: several
# files may each have one of that name.
def file_local(name, type_name):
    for symbol in gdb.lookup_static_symbols(name):
        value = symbol.value()
        if type_name in str(value.type):
            return value
    raise gdb.GdbError("no " + type_name)

# The kernel's files each keep their state in a variable named globals.
def kernel_globals(type_name):
    return file_local("kernel::(anonymous namespace)::globals", type_name)

# A function's static variable, whose type gdb leaves unknown by its name.
def function_static(name, type_name):
    return show("(long)&'%s'" % name).cast(gdb.lookup_type(type_name).pointer()).dereference()

def at(array, index):
    return array['_M_elems'][index]

# The name of the routine a function pointer points to.
def routine(pointer):
    found = re.search(r"<(.*)>", str(pointer))
    if not found:
        return str(pointer)
    return re.sub(r"\+\d+$", "", re.sub(r"\([^()]*\)$", "", found.group(1)))

# A Release build names the variables but not their types.
def has_types():
    try:
        gdb.lookup_type("paramdb::detail::ModuleRam")
        return True
    except gdb.error:
        return False

if not has_types():
    raise gdb.GdbError("this firmware carries no debug information; a RelWithDebInfo build (the Release code "
                       "with it) does: see docs/running.md")

ram = show("'kernel::(anonymous namespace)::ram'")
print("memory blocks: %d of 128 in use" % int(ram['blocksInUse']))
for pool in range(9):
    state = at(ram['pools'], pool)
    print("  pool %d: %d in use, %d requests waiting (%d for the area)" % (
        pool, int(state['blocksInUse']), int(state['waitingRequests']), int(at(ram['areaWaits'], pool))))
dispatcher = kernel_globals("DispatcherGlobals")
for number in range(13):
    association = at(dispatcher['associations'], number)
    count = int(association['countAddress'].dereference()) if int(association['countAddress']) else -1
    print("association %2d: priority %3d, %d locks, %s (%d disables), %d queued" % (
        number, int(association['priority']), int(association['lockCount']),
        "enabled" if int(association['enabled']) else "disabled", int(association['disableCount']), count))
queues = kernel_globals("QueueGlobals")
for number in range(17):
    queue = at(queues['queues'], number)
    print("queue %2d: %d entries, %d producers and %d consumers waiting" % (
        number, int(queue['count']), int(queue['waitingProducers']), int(queue['waitingConsumers'])))
parameters = function_static("paramdb::detail::ram()::module", "paramdb::detail::ModuleRam")
print("parameter requests: %d outstanding, watchdog at %d ticks" % (int(parameters['outstandingAnswers']),
                                                                  int(parameters['watchdogTicks'])))
for number in range(60):
    machine = at(parameters['machines'], number)
    if int(machine['state']) != 25:
        answer = machine['answerAddress']
        print("  machine %d: state %d, kind %d, parameter %d, answers %s instance %d tag %d" % (
            number, int(machine['state']), int(machine['kind']), int(machine['parameter']),
            routine(answer['answerRoutine']), int(answer['instance']), int(answer['tag'])))
store = show("'paramdb::userbase_detail::ub'")
sequence = store['sequence']
print("store: sequence for %d kind %d step %d, pending list from %d, %d answers held, %d requests deferred, "
      "%d transfers waiting for their drain" % (
    int(sequence['parameter']), int(sequence['kind']), int(sequence['step']), int(store['pendingHead']),
    int(store['heldCount']), int(store['deferredCount']), int(store['waitingTransferCount'])))
for number in range(int(store['waitingTransferCount'])):
    waiting = at(store['waitingTransfers'], number)
    print("  transfer of parameter %d waits, %s" % (int(waiting['parameter']),
                                                    "notified" if bool(waiting['notified']) else "held"))
for number in range(int(store['parameters'].type.template_argument(1))):
    state = at(store['parameters'], number)
    jobs = state['jobs']
    if int(state['pendingRequest']) != 0xFE or int(state['requestBuffer']) != -1 or int(state['link']) != -6:
        print("  parameter %d: request %#x kept %s, listed %d, result job %d, %d status answers" % (
            number, int(state['pendingRequest']), "yes" if int(state['requestBuffer']) != -1 else "no",
            int(state['link']), int(jobs['resultKind']), int(jobs['statusCount'])))
panel = show("'kernel::frontpanel::instance'")
requests = panel['requests']
first = int(requests['first'])
heads = []
for n in range(int(requests['count'])):
    entry = at(requests['entries'], (first + n) % 37)
    heads.append("%d/%s%s" % (int(entry['header']['code']), str(entry['answerState']).split("::")[-1],
                              " aborted" if bool(entry['aborted']) else ""))
print("front-panel link state %d, %d requests queued: %s" % (int(panel['linkState']), int(requests['count']),
                                                            ", ".join(heads)))

# Who holds the keys (association 3 above counts the disables) and what the
# panel's screens wait for.

def walk(first, limit=100):
    entry = first
    while int(entry) and limit > 0:
        yield entry.dereference()
        entry = entry.dereference()['next']
        limit -= 1

agency = show("'kernel::(anonymous namespace)::agency'")
held = agency['heldLock']
print("agency: tick %d, macro lock %s" % (int(agency['tickCount']), "of association %d" % int(held['association'])
                                          if int(held['association']) != -6 else "none"))
for timer in walk(at(agency['lists'], 0)['first']):
    print("  timer %s instance %d: %d of %d ticks left%s" % (
        routine(timer['handler']), int(timer['instance']), int(timer['remaining']), int(timer['period']),
        ", held to the next tick" if bool(timer['heldToNextTick']) else ""))
for number in range(1, 19):
    work = [(int(e['association']), int(e['stamp']), routine(e['handler'])) for e in walk(at(agency['lists'], number)['first'])]
    if work:
        print("  work list %d: %s" % (number, ", ".join("%s (association %d, stamp %d)" % (r, a, s) for a, s, r in work)))

menus = function_static("screens::detail::menuModule()::module", "screens::detail::MenuModule")
order = at(menus['orders'], int(menus['readIndex'])) if int(menus['readIndex']) >= 0 else None
print("menus: current %d, %s, order ring %d to %d%s, keys %sheld for a wished state (%d wanted, %d known), "
      "entry depth %d, remote state %d" % (
          int(menus['currentMenu']), "idle" if bool(menus['idle']) else "busy (task of menu %d)" % int(menus['runningTask']),
          int(menus['readIndex']), int(menus['writeIndex']),
          "" if order is None else " (kind %d for menu %d, phase %d)" % (int(order['kind']), int(order['target']),
                                                                       int(order['phase'])),
          "" if bool(menus['requestHeld']) else "not ", int(menus['requestedState']), int(menus['stateValue']),
          int(menus['entryDepth']), int(menus['remoteState'])))
chain, menu = [], int(menus['currentMenu'])
while 0 <= menu < 200 and len(chain) < 40:
    state = at(menus['menus'], menu)
    chain.append("%d (construction %d, step %d%s)" % (menu, int(state['construction']), int(state['step']),
                                                     ", key page" if int(state['keyPageActive']) else ""))
    menu = int(state['previousMenu'])
print("  chain from the top: " + ", ".join(chain))

extension = show("'extension::(anonymous namespace)::moduleState'")
print("choice list: key %d to step it, time-out %s; key kept for a replay %d%s" % (
    int(extension['popupMenuKey']), "armed" if bool(extension['popupTimerArmed']) else "not armed",
    int(extension['savedKeyEvent']['keyCode']), " (climbs)" if bool(extension['savedKeyClimbs']) else ""))

editors = file_local("input::(anonymous namespace)::module", "EditorModule")['editors']
for number in range(int(editors.type.template_argument(1))):
    editor = at(editors, number)
    late = sum(int(at(editor['lateAnswers'], n)) for n in range(6))
    if int(editor['inputHeld']) or late:
        print("  editor %d: state %d, %s, %d late answers" % (number, int(editor['machine']['current']),
                                                           "holds the keys" if int(editor['inputHeld']) else "keys free", late))
softkeys = show("'screens::softkey_internal::(anonymous namespace)::softkey'")['states']
for number in range(int(softkeys.type.template_argument(1))):
    key = at(softkeys, number)
    if int(key['keyFlags']) & 0x04:
        print("  softkey %d holds the keys: state %d, operation %d" % (number, int(key['machine']['current']),
                                                                       int(key['operationIndex'])))
groupings = show("'screens::grouping_internal::(anonymous namespace)::grouping'")['states']
for number in range(int(groupings.type.template_argument(1))):
    if int(at(groupings, number)['controlFlags']) & 0x0100:
        print("  grouping %d holds the keys" % number)
stacks = show("'kernel::(anonymous namespace)::automat'")['stacks']
print("automaton stacks: " + "; ".join(
    ",".join("%d%s" % (int(at(at(stacks, s)['entries'], e)['automaton']),
                       "" if int(at(at(stacks, s)['entries'], e)['flags']) & 1 else "(absent)")
             for e in range(int(at(stacks, s)['depth']))) or "-" for s in range(5)))
end
# Where the kernel's thread stood when gdb stopped it: a framework caught in
# a loop shows its work here, an idle one its wait for the host.
thread 1
backtrace 12
