# Prints the framework's memory blocks, associations and queues of a running
# firmware (a build with debug information): gdb -p PID -batch -x this file.
# The chaos soak runs it on a firmware whose seed failed, before the stop.
set pagination off
set print pretty off
python
import gdb

def show(expression):
    return gdb.parse_and_eval(expression)

# The kernel's files each keep their state in a variable named globals.
def kernel_globals(type_name):
    for symbol in gdb.lookup_static_symbols("kernel::(anonymous namespace)::globals"):
        value = symbol.value()
        if type_name in str(value.type):
            return value
    raise gdb.GdbError("no " + type_name)

def at(array, index):
    return array['_M_elems'][index]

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
parameters = show("(long)&'paramdb::detail::ram()::module'").cast(
    gdb.lookup_type("paramdb::detail::ModuleRam").pointer()).dereference()
print("parameter requests: %d outstanding, watchdog at %d ticks" % (int(parameters['outstandingAnswers']),
                                                                  int(parameters['watchdogTicks'])))
for number in range(60):
    machine = at(parameters['machines'], number)
    if int(machine['state']) != 25:
        answer = machine['answerAddress']
        print("  machine %d: state %d, kind %d, parameter %d, answers %s instance %d tag %d" % (
            number, int(machine['state']), int(machine['kind']), int(machine['parameter']),
            str(answer['answerRoutine']).split(" ")[-1], int(answer['instance']), int(answer['tag'])))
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
end
