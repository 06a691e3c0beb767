// The order ring: orders wait in it and execute one at a time. An order
// starts by holding key input back and posting its continuation to queue 6;
// the continuation does the order's work, answers the order's caller, lets
// key input through again and starts the next order.

#include <algorithm>

#include "data/screens/menu_definitions.h"
#include "kernel/core/call_message.h"
#include "kernel/core/dispatcher_loop.h"
#include "kernel/core/memory_blocks.h"
#include "kernel/core/queues.h"
#include "screens/navigation/menu_state.h"

namespace screens {
namespace detail {

MenuModule& menuModule() {
    static MenuModule module{};
    return module;
}

}  // namespace detail

namespace {

using namespace kernel;
using namespace detail;
namespace Code = MenuCode;

constexpr OperationName kAddOrderName{kMenuSource, "Menu - AddOrder"};
constexpr OperationName kDoOrderName{kMenuSource, "Menu - DoOrder"};
constexpr OperationName kStepName{kMenuSource, "Menu - DoTaskConstruct"};

constexpr std::array<std::int16_t, 11> kOrderKinds{-6, -20, -22, -23, -24, -26, -27, -28, -29, -30, -31};

std::int16_t nextIndex(std::int16_t index) { return static_cast<std::int16_t>((index + 1) % kMenuOrders); }

MenuOrder& orderAt(std::int16_t index) { return menuModule().orders[static_cast<std::size_t>(index)]; }

bool isKnownKind(std::int16_t kind) {
    return kind >= 0 || std::find(kOrderKinds.begin(), kOrderKinds.end(), kind) != kOrderKinds.end();
}

// The call that continues the executing order in a later dispatch: a static
// message, never freed; one order executes at a time, so one is enough.
MemoryBlock& continuation() {
    static MemoryBlock block = staticBlock(kMenuModule, kNone);
    return block;
}

Result postContinuation(std::int16_t menu) {
    MemoryBlock& block = continuation();
    writeCall(block, 0, {kMenuModule, kMenuDoTaskConstruct}, menu);
    QueueEntry entry = dataAddressOf(block);
    return queue_post(kMenuContinuationQueue, argumentOf(&entry));
}

// Starts the order at the read index.
Result doOrder(Instance instance) {
    MenuModule& m = menuModule();
    m.idle = false;
    if (const Result r = dispatcher_disable(kSpecialInstance, kNoArgument); isFailure(r)) {
        return report(r, kDoOrderName, instance, kNoArgument);
    }
    return report(postContinuation(orderAt(m.readIndex).target), kDoOrderName, instance, kNoArgument);
}

bool isInChain(std::int16_t menu) {
    const MenuState& s = menuState(menu);
    return s.previousMenu != kNone || s.nextMenu != kNone || menuModule().currentMenu == menu;
}

// The least of building a menu: a pop-up menu is constructed; any other
// joins the current chain on top unless it is in the chain already.
void construct(std::int16_t menu) {
    MenuModule& m = menuModule();
    MenuState& s = menuState(menu);
    s.construction = kConstructed;
    if (romdata::kMenuDefinitions[static_cast<std::size_t>(menu)].kind == MenuKind::popUp || isInChain(menu)) return;
    s.previousMenu = m.currentMenu;
    if (m.currentMenu != kNone) menuState(m.currentMenu).nextMenu = menu;
    m.currentMenu = menu;
    m.lastCurrentMenu = menu;
    if (m.firstMenu == kNone) m.firstMenu = menu;
}

// Takes the finished order out of the ring, answers its caller, lets key
// input through and starts the next order.
Result finishOrder(Instance instance) {
    MenuModule& m = menuModule();
    MenuOrder& finished = orderAt(m.readIndex);
    const AnswerAddress answer = finished.answerAddress;
    finished.answerAddress.answerRoutine = kNobodyAnswered;
    m.readIndex = nextIndex(m.readIndex);
    if (m.readIndex == m.writeIndex) {
        m.writeIndex = 0;
        m.readIndex = kRingEmpty;
    }
    // A caller whose answer routine fails does not stop the ring.
    const AnswerRecord record{kDone, answer.tag, kAnswerKindDone, kNoAnswerData};
    report(answerTo(answer, record), kStepName, instance, kNoArgument);
    m.idle = true;
    if (const Result r = dispatcher_enable(kSpecialInstance, kNoArgument); isFailure(r)) return r;
    return m.readIndex == kRingEmpty ? kDone : doOrder(instance);
}

Result doTaskConstruct(Instance instance) {
    MenuModule& m = menuModule();
    if (m.ready != kMenuReady) return Code::notInitialised;
    if (m.idle || m.readIndex == kRingEmpty) return Code::noTaskList;
    if (!isMenu(instance) || orderAt(m.readIndex).target != instance) return Code::outOfTable;
    construct(instance);
    return finishOrder(instance);
}

}  // namespace

namespace detail {

Result addOrder(Instance instance, const MenuOrder& order) {
    MenuModule& m = menuModule();
    if (m.readIndex == m.writeIndex) return report(Code::ringFull, kAddOrderName, instance, kNoArgument);
    if (!isKnownKind(order.kind)) return report(Code::unknownKind, kAddOrderName, instance, kNoArgument);
    const std::int16_t entry = m.writeIndex;
    orderAt(entry) = order;
    orderAt(entry).phase = 0;
    if (m.readIndex == kRingEmpty) m.readIndex = entry;
    m.writeIndex = nextIndex(m.writeIndex);
    if (m.idle && entry == m.readIndex) {
        const Result started = doOrder(instance);
        if (isFailure(started)) return report(started, kAddOrderName, instance, kNoArgument);
    }
    return orderAccepted(order);
}

Result orderAccepted(const MenuOrder& order) {
    return order.answerAddress.answerRoutine != kNobodyAnswered ? kAnswerFollows : kDone;
}

}  // namespace detail

Result menu_doTaskConstruct(Instance instance, Argument argument) {
    return report(doTaskConstruct(instance), kStepName, instance, argument);
}

}  // namespace screens
