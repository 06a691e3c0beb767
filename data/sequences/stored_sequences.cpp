#include "data/sequences/stored_sequences.h"

#include "kernel/sequences/sequence_builder.h"
#include "kernel/sequences/stored_answer_address.h"

namespace romdata {
namespace {

using kernel::ArgumentBytes;
using kernel::CallIdentifier;
using kernel::kWholeModule;
using kernel::SEQ_LAST;
using kernel::SequenceImage;

// The methods the sequences call.
constexpr CallIdentifier kSheetInstall{16, 1};
constexpr CallIdentifier kSheetRemove{16, 2};
constexpr CallIdentifier kSheetUpdateColours{16, 15};
constexpr CallIdentifier kSheetUpdateBgColour{16, 16};
constexpr CallIdentifier kWindowInstall{15, 1};
constexpr CallIdentifier kWindowRemove{15, 2};
constexpr CallIdentifier kWindowRegisterAgency{15, 22};
constexpr CallIdentifier kNoticeInstall{37, 1};
constexpr CallIdentifier kNoticeRegisterWindow{37, 3};
constexpr CallIdentifier kNoticeRegisterAction{37, 8};
constexpr CallIdentifier kParameterInstall{1, 3};
constexpr CallIdentifier kExtensionGetStartupMode{129, 2};
constexpr CallIdentifier kExtensionNotifyApplication{129, 3};
constexpr CallIdentifier kExtensionStartActions{129, 34};
constexpr CallIdentifier kFieldInstall{13, 1};
constexpr CallIdentifier kFieldRegisterAgency{13, 30};
constexpr CallIdentifier kGroupingInstall{19, 1};
constexpr CallIdentifier kMenuInstall{29, 1};
constexpr CallIdentifier kMenuGoTo{29, 22};
constexpr CallIdentifier kAutomatGoSub{27, 10};
constexpr CallIdentifier kDispatcherExitLoop{2, 9};
constexpr CallIdentifier kWindowMove{15, 7};
constexpr CallIdentifier kWindowResize{15, 8};
constexpr CallIdentifier kGraphicInstall{14, 1};
constexpr CallIdentifier kGraphicMoveto{14, 8};
constexpr CallIdentifier kGraphicClear{14, 16};
constexpr CallIdentifier kGraphicLine{14, 18};
constexpr CallIdentifier kGraphicRectangle{14, 23};
constexpr CallIdentifier kGraphicSetClippingRect{14, 25};
constexpr CallIdentifier kTypographTextOutLite{41, 9};
constexpr CallIdentifier kGraphicRemove{14, 2};
constexpr CallIdentifier kGraphicSetFgColour{14, 10};
constexpr CallIdentifier kGraphicSetBgColour{14, 11};
constexpr CallIdentifier kGraphicSetLineWidth{14, 13};
constexpr CallIdentifier kMenuControlOrder{29, 20};
constexpr CallIdentifier kExtensionStartActionsRollkey{129, 35};
constexpr CallIdentifier kParameterCopy{1, 28};
constexpr CallIdentifier kNop = kernel::kCodeNop;
constexpr CallIdentifier kCall{kernel::kCodeModule, kernel::SequenceElementMethod::Call};

// Flags the tables carry without effect.
constexpr std::uint16_t kFlag0002 = 0x0002;
constexpr std::uint16_t kFlag0040 = 0x0040;

// Answers go to Code - GetAnswer of instance 0.
constexpr ArgumentBytes kAnswerToCode{kernel::storedAnswerAddress(kernel::kCodeGetAnswer, 0, 0)};

constexpr ArgumentBytes kMenuOrder = ArgumentBytes{0xFF, 0xFA, 0xFF, 0xFA, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00} +
                                     kAnswerToCode + ArgumentBytes{0x03};

// Instance 0: the start-up of the user interface.
constexpr auto kStartUp =
    SequenceImage<512>{}
        .element(0, kSheetInstall, 0, {0x00, 0x00, 0x00, 0x00, 0x01})
        .element(1, kSheetUpdateColours, 0)
        .element(2, kSheetUpdateBgColour, 0)
        .element(3, kWindowInstall, 0, {0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x00, 0x40, 0xF6, 0x30, 0xFF, 0xFA})
        .element(4, kWindowRegisterAgency, kWholeModule)
        .element(5, kNoticeRegisterWindow, kWholeModule, kAnswerToCode, kFlag0040)
        .element(6, kParameterInstall, 3, kAnswerToCode, kFlag0040)
        .element(7, kParameterInstall, 5, kAnswerToCode, kFlag0040)
        .element(8, kParameterInstall, 193, kAnswerToCode, kFlag0040)
        .element(9, kParameterInstall, 194, kAnswerToCode, kFlag0040)
        .element(10, kParameterInstall, 195, kAnswerToCode, kFlag0040)
        .element(11, kNoticeInstall, kWholeModule, {}, kFlag0002)
        .element(12, kNoticeRegisterAction, kWholeModule, {}, kFlag0002)
        .element(13, kParameterInstall, kWholeModule, kAnswerToCode, kFlag0040)
        .element(14, kExtensionGetStartupMode, kWholeModule, kAnswerToCode, kFlag0040)
        .element(15, kFieldInstall, kWholeModule, {}, kFlag0002)
        .element(16, kGroupingInstall, kWholeModule)
        .element(17, kFieldRegisterAgency, kWholeModule)
        .element(18, kMenuInstall, kWholeModule)
        .element(19, kExtensionStartActions, kWholeModule, kAnswerToCode)
        .element(20, kAutomatGoSub, 1)
        .element(21, kMenuGoTo, 0, kMenuOrder, kFlag0040)
        .element(22, kNop, kWholeModule, {}, kFlag0002)
        .element(23, kMenuGoTo, 1, kMenuOrder, kFlag0040)
        .element(24, kExtensionNotifyApplication, kWholeModule)
        .element(25, kNop, kWholeModule, {}, SEQ_LAST);

// Instance 1: the stop of the user interface.
constexpr auto kStop = SequenceImage<32>{}
                           .element(0, kWindowRemove, 0)
                           .element(1, kSheetRemove, 0)
                           .element(2, kDispatcherExitLoop, kWholeModule, {}, SEQ_LAST);

// An instance without content of its own holds an empty picture.
constexpr auto kEmptyPicture = SequenceImage<16>{}.element(0, kNop, kWholeModule, {}, SEQ_LAST);

// An order to a menu that nobody is answered for.
constexpr ArgumentBytes kUnansweredMenuOrder =
    ArgumentBytes{0xFF, 0xFA, 0xFF, 0xFA, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00} +
    ArgumentBytes{kernel::storedAnswerAddress(kernel::kStoredNobodyAnswered, 0xFF, kernel::kNone, 0)} +
    ArgumentBytes{0x03};

// Instance 3: the knob session of the tuning mode. The Extension reads none
// of the 21 argument bytes; they hold an order as the menus give them.
constexpr auto kKnobSession =
    SequenceImage<48>{}.element(0, kExtensionStartActionsRollkey, 0, kUnansweredMenuOrder, SEQ_LAST);

// ---- The notice and pop-up windows (63 to 72) ----
//
// Window 28 (context 63) is the system-error box, centred on the display.
// Window 27 (context 64) holds the user errors and pop-ups: its bitmap
// covers the display's width and most of its height, so that the redraws
// can shape it into a centred box or a line at the bottom. Window 29
// (context 65) is the status line at the bottom that shows the functional
// error. A resize never exceeds the bitmap a window was installed with.

using kernel::be16;

constexpr std::int16_t kNoNeighbour = -2512;
constexpr std::uint8_t kOnWindow = 1;
constexpr std::int16_t kThinLines = 0;  // attribute set 0: copy, line width 1
constexpr std::int16_t kNoPlacement = -6;
constexpr std::int16_t kAllLinkedWindows = -1;
constexpr std::uint8_t kAbsolute = 0;
constexpr std::uint8_t kOutline = 1;
constexpr std::uint8_t kWholeBitmap = 0;
constexpr std::uint8_t kGivenRectangle = 1;

constexpr std::int16_t kSystemErrorWindow = 28;
constexpr std::int16_t kUserErrorWindow = 27;
constexpr std::int16_t kStatusWindow = 29;
constexpr std::int16_t kSystemErrorContext = 63;
constexpr std::int16_t kUserErrorContext = 64;
constexpr std::int16_t kStatusContext = 65;

constexpr std::int16_t kQuitText = 751;

struct Rectangle {
    std::int16_t x;
    std::int16_t y;
    std::int16_t width;
    std::int16_t height;
};

constexpr ArgumentBytes rectangleBytes(const Rectangle& r) {
    return be16(r.x) + be16(r.y) + be16(r.width) + be16(r.height);
}

// window_install: the rectangle, no neighbour, and the word Window fills in.
constexpr ArgumentBytes windowPlace(const Rectangle& r) { return rectangleBytes(r) + be16(kNoNeighbour) + be16(0); }

// graphic_install: a root context on the window, its attributes, and the
// word Graphic fills in.
constexpr ArgumentBytes contextOn(std::int16_t window) {
    return ArgumentBytes{kOnWindow} + be16(window) + be16(kThinLines) + be16(0);
}

constexpr ArgumentBytes moveTo(std::int16_t x, std::int16_t y) {
    return be16(x) + be16(y) + be16(kAllLinkedWindows) + ArgumentBytes{kAbsolute};
}

constexpr ArgumentBytes sizeTo(std::int16_t width, std::int16_t height) {
    return be16(width) + be16(height) + ArgumentBytes{kAbsolute};
}

constexpr ArgumentBytes point(std::int16_t x, std::int16_t y) { return be16(x) + be16(y); }

constexpr ArgumentBytes frame(const Rectangle& r) { return ArgumentBytes{kOutline} + rectangleBytes(r); }

constexpr ArgumentBytes line(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
    return point(x1, y1) + point(x2, y2);
}

constexpr ArgumentBytes text(std::int16_t context, std::int16_t number, std::int16_t x, std::int16_t y) {
    return be16(context) + be16(number) + be16(kNoPlacement) + point(x, y);
}

// A caption placed as the screens lay them out, by the left and top of its
// first line: through text view 0 (font 0, left-justified), whose baseline
// lies the font's ascent below the top. Through the default view the text
// would be centred on x and stand on y, above the place meant for it.
constexpr std::int16_t kCaptionView = 0;
constexpr std::int16_t kCaptionAscent = 6;
constexpr ArgumentBytes caption(std::int16_t context, std::int16_t number, std::int16_t left, std::int16_t top) {
    return be16(context) + be16(number) + be16(kCaptionView) + point(left, static_cast<std::int16_t>(top + kCaptionAscent));
}

constexpr Rectangle kSystemErrorBox{20, 7, 200, 49};
constexpr Rectangle kUserErrorArea{0, 54, 240, 10};
constexpr Rectangle kStatusLine{0, 54, 240, 10};

// Instance 63: the system-error box with a frame two pixels wide and its key
// text at the right end of the last line, where the error code stands; the
// clipping rectangle then keeps later clears off the frame and the key text.
// The tables mark the second-last element with SEQ_LAST as well, which
// does not end the run.
constexpr auto kSystemErrorBoxPicture =
    SequenceImage<160>{}
        .element(0, kWindowInstall, kSystemErrorWindow, windowPlace(kSystemErrorBox))
        .element(1, kGraphicInstall, kSystemErrorContext, contextOn(kSystemErrorWindow))
        .element(2, kGraphicSetClippingRect, kSystemErrorContext,
                 ArgumentBytes{kWholeBitmap} + rectangleBytes({0, 0, 200, 49}))
        .element(3, kGraphicRectangle, kSystemErrorContext, frame({0, 0, 200, 49}))
        .element(4, kGraphicRectangle, kSystemErrorContext, frame({1, 1, 198, 47}))
        .element(5, kTypographTextOutLite, kWholeModule, text(kSystemErrorContext, kQuitText, 180, 45))
        .element(6, kGraphicSetClippingRect, kSystemErrorContext,
                 ArgumentBytes{kGivenRectangle} + rectangleBytes({2, 2, 169, 45}), SEQ_LAST)
        .element(7, kGraphicMoveto, kSystemErrorContext, point(4, 4), SEQ_LAST);

// Instance 64: the user-error window, hidden until a notice shapes it.
constexpr auto kUserErrorWindowPicture =
    SequenceImage<48>{}
        .element(0, kWindowInstall, kUserErrorWindow, windowPlace(kUserErrorArea))
        .element(1, kGraphicInstall, kUserErrorContext, contextOn(kUserErrorWindow), SEQ_LAST);

// Instance 65: the status line.
constexpr auto kStatusWindowPicture =
    SequenceImage<48>{}
        .element(0, kWindowInstall, kStatusWindow, windowPlace(kStatusLine))
        .element(1, kGraphicInstall, kStatusContext, contextOn(kStatusWindow), SEQ_LAST);

// A notice line at the bottom of the display with its separator above the
// text: the user-error line (instances 66, 67), the status line (69) and the
// functional error (71). The notices draw their texts through text view 0
// from the pen, which stands on the baseline of the line's text.
constexpr auto separatedLine(std::int16_t window, std::int16_t context, std::int16_t textLeft) {
    return SequenceImage<80>{}
        .element(0, kGraphicClear, context)
        .element(1, kWindowResize, window, sizeTo(240, 10))
        .element(2, kWindowMove, window, moveTo(0, 54))
        .element(3, kGraphicLine, context, line(0, 0, 239, 0))
        .element(4, kGraphicMoveto, context, point(textLeft, 2 + kCaptionAscent), SEQ_LAST);
}

// A short framed message in the middle of a notice line (instances 68, 72).
constexpr auto framedMessage(std::int16_t window, std::int16_t context) {
    return SequenceImage<80>{}
        .element(0, kGraphicClear, context)
        .element(1, kWindowResize, window, sizeTo(120, 10))
        .element(2, kWindowMove, window, moveTo(60, 54))
        .element(3, kGraphicRectangle, context, frame({0, 0, 120, 10}))
        .element(4, kGraphicMoveto, context, point(4, 1 + kCaptionAscent), SEQ_LAST);
}

constexpr auto kUserErrorLine = separatedLine(kUserErrorWindow, kUserErrorContext, 2);
constexpr auto kStatusSeparated = separatedLine(kStatusWindow, kStatusContext, 4);
constexpr auto kFunctionalErrorLine = separatedLine(kStatusWindow, kStatusContext, 2);
constexpr auto kUserErrorMessage = framedMessage(kUserErrorWindow, kUserErrorContext);
constexpr auto kStatusMessage = framedMessage(kStatusWindow, kStatusContext);

// Instance 70: the user-error line as it stands, cleared.
constexpr auto kUserErrorAsItStands = SequenceImage<32>{}
                                          .element(0, kGraphicClear, kUserErrorContext)
                                          .element(1, kGraphicMoveto, kUserErrorContext, point(2, 2 + kCaptionAscent), SEQ_LAST);

// ---- The common frame and the screens built on it ----

constexpr std::int16_t kDisplayWindow = 0;  // window 0 covers the whole display
constexpr std::int16_t kFramePicture = 14;
constexpr std::uint8_t kBackground = 0;
constexpr std::uint8_t kForeground = 1;

// Instance 14: the common frame of the full-screen pictures on window 0:
// the rule above the softkey row, the separators of the six softkey labels
// (40 pixels each) and the edge of the left column, drawn through context
// 14.
constexpr std::int16_t kSoftkeyRowTop = 54;
constexpr std::int16_t kSoftkeyLabelWidth = 40;
constexpr std::int16_t kLeftColumnEdge = 26;
constexpr std::int16_t kTopStripBottom = 11;
// Where the captions of a page's body begin: right of the left column's
// edge, in the first row under the top strip.
constexpr std::int16_t kBodyLeft = 28;
constexpr std::int16_t kFirstBodyRow = 12;

// The rule above the softkey row and the separators of its labels.
constexpr SequenceImage<512> softkeyRow(SequenceImage<512> image, std::uint8_t& number, std::int16_t context) {
    image = image.element(number++, kGraphicLine, context, line(0, kSoftkeyRowTop - 1, 239, kSoftkeyRowTop - 1));
    for (std::int16_t x = kSoftkeyLabelWidth; x < 240; x += kSoftkeyLabelWidth) {
        image = image.element(number++, kGraphicLine, context, line(x, kSoftkeyRowTop, x, 63));
    }
    return image;
}

// A context on a window, in the panel's colours, its window cleared.
constexpr SequenceImage<512> clearedContext(std::int16_t context, std::int16_t window) {
    return SequenceImage<512>{}
        .element(0, kGraphicInstall, context, contextOn(window))
        .element(1, kGraphicSetBgColour, context, {kBackground})
        .element(2, kGraphicSetFgColour, context, {kForeground})
        .element(3, kGraphicSetLineWidth, context, be16(1))
        .element(4, kGraphicClear, context);
}
constexpr std::uint8_t kAfterClear = 5;

constexpr SequenceImage<512> commonFrame() {
    std::uint8_t number = kAfterClear;
    return softkeyRow(clearedContext(kFramePicture, kDisplayWindow), number, kFramePicture)
        .element(number, kGraphicLine, kFramePicture,
                 line(kLeftColumnEdge, kTopStripBottom, kLeftColumnEdge, kSoftkeyRowTop - 2))
        .element(static_cast<std::uint8_t>(number + 1), kGraphicRemove, kFramePicture, {}, SEQ_LAST);
}
constexpr auto kCommonFrame = commonFrame();

// Instance 4, the picture of the main screen (menu 6): the bars at the top
// (menu 4) and at the left (menu 5) are ordered up first, then the frame.
constexpr std::int16_t kTopBarMenu = 4;
constexpr std::int16_t kLeftBarMenu = 5;
constexpr auto kMainScreen = SequenceImage<80>{}
                                 .element(0, kMenuControlOrder, kTopBarMenu, kUnansweredMenuOrder)
                                 .element(1, kMenuControlOrder, kLeftBarMenu, kUnansweredMenuOrder)
                                 .element(2, kCall, kFramePicture, {}, SEQ_LAST);

// A remote-interface setting (a screen parameter) and its edit copy. The
// RS 485 address (152) and the serial mode (155) have none.
struct SettingCopy {
    std::int16_t setting;
    std::int16_t editCopy;
    std::uint16_t elements;
};
constexpr std::array<SettingCopy, 13> kSettingCopies{{
    {147, 253, 1}, {148, 254, 1}, {149, 255, 1}, {150, 256, 1}, {151, 257, 1}, {153, 258, 4}, {154, 259, 1},
    {156, 260, 1}, {157, 261, 1}, {158, 262, 4}, {159, 263, 1}, {160, 264, 4}, {161, 265, 4},
}};

// parameter_copy: u16 source element; i16 destination; u16 destination
// element; the attribute byte that Copy writes back.
constexpr ArgumentBytes copyTo(std::int16_t destination, std::uint16_t element) {
    return be16(element) + be16(destination) + be16(element) + ArgumentBytes{0};
}

// A caption by its text and the left and top of the text.
struct Caption {
    std::int16_t text;
    std::int16_t x;
    std::int16_t y;
};

// The captions through the context, then the context removed: the end of a
// picture.
template <std::size_t Capacity>
constexpr SequenceImage<Capacity> withCaptions(SequenceImage<Capacity> image, std::uint8_t number,
                                               std::int16_t context, std::initializer_list<Caption> captions) {
    for (const Caption& entry : captions) {
        image = image.element(number++, kTypographTextOutLite, kWholeModule,
                              caption(context, entry.text, entry.x, entry.y));
    }
    return image.element(number, kGraphicRemove, context, {}, SEQ_LAST);
}

// Instances 50 to 54: a remote-control screen. The interface settings are
// copied into their edit copies, element by element, before the screen
// edits them; then the common frame with the interface's name in the first
// row of the body, left of the frequency, the marks of SK1 and SK2, which
// move the selection back and forward (the marks of a scan running down
// and up), and the captions of the settings in the rows of their values,
// drawn through the context of the screen's own number.
constexpr std::size_t kRemoteScreenBytes = 640;
constexpr std::int16_t kBackMark = 251;
constexpr std::int16_t kForwardMark = 250;
constexpr std::int16_t kFirstKeyMark = 18;
constexpr std::int16_t kKeyMarkRow = 56;
constexpr SequenceImage<kRemoteScreenBytes> remoteControlScreen(std::int16_t screen, std::int16_t title,
                                                                std::initializer_list<Caption> captions) {
    SequenceImage<kRemoteScreenBytes> image{};
    std::uint8_t number = 0;
    for (const SettingCopy& copy : kSettingCopies) {
        for (std::uint16_t element = 0; element < copy.elements; ++element) {
            image = image.element(number++, kParameterCopy, copy.setting, copyTo(copy.editCopy, element));
        }
    }
    image = image.element(number, kCall, kFramePicture)
                .element(static_cast<std::uint8_t>(number + 1), kGraphicInstall, screen, contextOn(kDisplayWindow))
                .element(static_cast<std::uint8_t>(number + 2), kTypographTextOutLite, kWholeModule,
                         caption(screen, title, kBodyLeft, kFirstBodyRow))
                .element(static_cast<std::uint8_t>(number + 3), kTypographTextOutLite, kWholeModule,
                         caption(screen, kBackMark, kFirstKeyMark, kKeyMarkRow))
                .element(static_cast<std::uint8_t>(number + 4), kTypographTextOutLite, kWholeModule,
                         caption(screen, kForwardMark, kFirstKeyMark + kSoftkeyLabelWidth, kKeyMarkRow));
    return withCaptions(image, static_cast<std::uint8_t>(number + 5), screen, captions);
}

// The remote-control screens with the screen texts of their interfaces, as
// the Extension starts them: 193 (RS 232 with PPP) starts 50, 130 (RS 422)
// 51, 129 (RS 232) 52, 131 (IEC 625) 53 and 132 (LAN) 54. Their captions
// stand in the rows of seven from row 32, under the status window
// (columns 116 to 195, rows 21 to 27), whose mode name so stands in no
// row of a setting, and so that the "APPLY CHANGES?" box (from row 32)
// covers them whole, the dark cells of the selected one too. Baud rate,
// then the frame (data bits and stop bits in one row, each before its
// unit, whose text ends at the column given), parity and handshake in one
// row of a serial port; baud rate, address and port of PPP; IEC address
// and mode; the LAN address with its port, the subnet mask and gateway.
// The settings' captions start in the column where the "APPLY CHANGES?"
// box starts, which covers them whole or leaves them whole above it, its
// side cutting none; a second caption of a row stands a few characters
// after the value before it.
constexpr std::int16_t kSettingCaption = 40;
constexpr std::int16_t kHandshakeCaption = 108;
constexpr std::int16_t kLanPortCaption = 166;
constexpr std::int16_t kFirstRemoteScreen = 50;
constexpr std::array<SequenceImage<kRemoteScreenBytes>, 5> kRemoteControlScreens{
    remoteControlScreen(50, 661, {{647, kSettingCaption, 32}, {656, kSettingCaption, 39}, {655, kSettingCaption, 46}}),  // RS 232 PPP
    remoteControlScreen(51, 660, {{647, kSettingCaption, 32}, {648, kSettingCaption, 39}, {649, 89, 39}, {650, 118, 39},
                                  {651, kSettingCaption, 46}, {652, kHandshakeCaption, 46}}),  // RS 422, RS 485
    remoteControlScreen(52, 659, {{647, kSettingCaption, 32}, {648, kSettingCaption, 39}, {649, 89, 39}, {650, 118, 39},
                                  {651, kSettingCaption, 46}, {652, kHandshakeCaption, 46}}),  // RS 232
    remoteControlScreen(53, 662, {{653, kSettingCaption, 32}, {654, kSettingCaption, 39}}),  // IEC 625
    remoteControlScreen(54, 663, {{656, kSettingCaption, 32}, {655, kLanPortCaption, 32}, {657, kSettingCaption, 39},
                                  {658, kSettingCaption, 46}}),  // LAN
};

// ---- The pictures of the screens (2 to 49, 55 to 62) ----

// A full-screen page: the common frame, then the page's captions through the
// context of the picture's own number.
constexpr SequenceImage<512> pagePicture(std::int16_t picture, std::initializer_list<Caption> captions = {}) {
    const auto frame = SequenceImage<512>{};
    if (captions.size() == 0) return frame.element(0, kCall, kFramePicture, {}, SEQ_LAST);
    return withCaptions(frame.element(0, kCall, kFramePicture).element(1, kGraphicInstall, picture, contextOn(kDisplayWindow)),
                        2, picture, captions);
}

// A pop-up on a window of its own: the window cleared, framed by an outline
// of the window's size when `framed`, and its captions.
constexpr SequenceImage<512> windowPicture(std::int16_t picture, std::int16_t window, const Rectangle& size, bool framed,
                                           std::initializer_list<Caption> captions = {}) {
    auto image = clearedContext(picture, window);
    std::uint8_t number = kAfterClear;
    if (framed) image = image.element(number++, kGraphicRectangle, picture, frame({0, 0, size.width, size.height}));
    return withCaptions(image, number, picture, captions);
}

// A box that covers the softkey row, with the row of its keys' labels at
// its bottom: ruled off from its captions in the row of the softkey rule,
// `keys` labels from column `firstKey` each closed by a separator as the
// softkeys' are, but for a last label that the box's frame closes within a
// key's width (the number entry's fifth), which leaves no sliver of a cell
// for a key the box does not reach.
constexpr std::int16_t kEscapeText = 165;
constexpr std::int16_t kEscapeLeft = 189;

constexpr SequenceImage<512> boxWithKeys(std::int16_t picture, std::int16_t window, const Rectangle& size,
                                         std::int16_t firstKey, std::int16_t keys,
                                         std::initializer_list<Caption> captions = {}) {
    constexpr std::int16_t kDisplayHeight = 64;
    const auto rule = static_cast<std::int16_t>(kSoftkeyRowTop - 1 - (kDisplayHeight - size.height));
    auto image = clearedContext(picture, window)
                     .element(kAfterClear, kGraphicRectangle, picture, frame({0, 0, size.width, size.height}))
                     .element(kAfterClear + 1, kGraphicLine, picture, line(1, rule, size.width - 2, rule));
    std::uint8_t number = kAfterClear + 2;
    for (std::int16_t key = 1; key <= keys; ++key) {
        const auto x = static_cast<std::int16_t>(firstKey + kSoftkeyLabelWidth * key);
        if (x + kSoftkeyLabelWidth > size.width) break;
        image = image.element(number++, kGraphicLine, picture, line(x, rule + 1, x, size.height - 2));
    }
    return withCaptions(image, number, picture, captions);
}

// A strip along the edge of the display, ruled off from the body.
// A strip: its window cleared and its rule drawn; its context removed
// unless captions follow.
constexpr SequenceImage<512> stripPicture(std::int16_t picture, std::int16_t window, std::int16_t x1, std::int16_t y1,
                                          std::int16_t x2, std::int16_t y2, bool last = true) {
    const auto ruled = clearedContext(picture, window).element(kAfterClear, kGraphicLine, picture, line(x1, y1, x2, y2));
    return last ? ruled.element(kAfterClear + 1, kGraphicRemove, picture, {}, SEQ_LAST) : ruled;
}

// Instance 22: the digital scan on window 1, which covers the bars: the
// softkey row and the frame of the graph (the trace in columns 2 to 191 and
// rows 14 to 48, the squelch mark right of it); the marker runs under it
// in rows 50 to 52, open at the sides, over the softkey rule.
constexpr std::int16_t kDigitalScanWindow = 1;
constexpr SequenceImage<512> digitalScanPicture() {
    constexpr std::int16_t picture = 22;
    constexpr std::int16_t top = 13;
    constexpr std::int16_t left = 1;
    constexpr std::int16_t right = 196;
    constexpr std::int16_t kGraphBottom = 49;
    std::uint8_t number = kAfterClear;
    return softkeyRow(clearedContext(picture, kDigitalScanWindow), number, picture)
        .element(number, kGraphicLine, picture, line(left, top, right, top))
        .element(static_cast<std::uint8_t>(number + 1), kGraphicLine, picture, line(left, top + 1, left, kGraphBottom))
        .element(static_cast<std::uint8_t>(number + 2), kGraphicLine, picture, line(right, top + 1, right, kGraphBottom))
        .element(static_cast<std::uint8_t>(number + 3), kGraphicRemove, picture, {}, SEQ_LAST);
}

// The remote screen's pictures on window 26, one per interface: its name,
// ruled off from the settings below it.
constexpr std::int16_t kRemoteScreenWindow = 26;
constexpr SequenceImage<512> remoteScreenPicture(std::int16_t picture, std::int16_t name) {
    return clearedContext(picture, kRemoteScreenWindow)
        .element(kAfterClear, kGraphicLine, picture, line(0, 10, 239, 10))
        .element(kAfterClear + 1, kTypographTextOutLite, kWholeModule, caption(picture, name, 4, 2))
        .element(kAfterClear + 2, kGraphicRemove, picture, {}, SEQ_LAST);
}

struct Picture {
    std::uint16_t instance;
    SequenceImage<512> image;
};

constexpr Rectangle sized(std::int16_t width, std::int16_t height) { return {0, 0, width, height}; }
constexpr bool kFramed = true;

constexpr std::array kScreenPictures{
    // 2: the start-up screen (menu 1) with the receiver's name and the
    // caption of the software version.
    Picture{2, withCaptions(clearedContext(2, kDisplayWindow), kAfterClear, 2, {{134, 30, 2}, {137, 40, 15}})},
    Picture{5, windowPicture(5, kDisplayWindow, sized(240, 64), !kFramed)},  // display off (menu 3)
    // The top strip, with the unit of the bandwidth beside its number.
    Picture{6, withCaptions(stripPicture(6, 6, 0, 10, 239, 10, false), kAfterClear + 1, 6, {{253, 50, 2}})},
    Picture{7, stripPicture(7, 7, 25, 0, 25, 41)},  // left column (menu 5), its edge above the softkey rule
    // The number entry (menu 7) with the labels of SK1 to SK5.
    // The number entry, with ESCAPE against the window's right edge, next
    // to the place of SK6, its key.
    Picture{8, boxWithKeys(8, 16, sized(205, 30), 0, 5, {{kEscapeText, kEscapeLeft, 21}})},
    // The choice lists (menus 9 to 13); the bandwidths' has a title row
    // with their unit, the others' titles are fields.
    Picture{9, windowPicture(9, 17, sized(50, 62), kFramed, {{284, 3, 1}, {253, 30, 1}})},
    Picture{10, windowPicture(10, 18, sized(42, 62), kFramed)},
    Picture{11, windowPicture(11, 19, sized(52, 32), kFramed)},
    Picture{12, windowPicture(12, 20, sized(52, 24), kFramed)},
    Picture{13, windowPicture(13, 21, sized(52, 32), kFramed)},
    // F-SCAN: the captions of the range, of the step, dwell and cycles.
    Picture{15, pagePicture(15, {{269, 28, 16}, {260, 39, 44}, {255, 118, 44}, {257, 177, 44}})},
    // Its set-up: the range with its unit and the times above the level, the
    // step and the cycles under its bar, each left of its value (F-STEP
    // centred on its column).
    Picture{16, pagePicture(16, {{268, 28, 12}, {254, 116, 12}, {269, 28, 19}, {254, 116, 19}, {260, 40, 44},
                                 {255, 140, 12}, {256, 140, 19}, {257, 140, 44}})},
    Picture{17, pagePicture(17, {{270, 28, 12}})},               // suppressed ranges
    // The confirmations on window 22 carry YES and NO under SK2 and SK3.
    Picture{18, boxWithKeys(18, 22, sized(200, 32), 0, 2, {{275, 4, 4}, {276, 4, 12}})},  // delete all
    // M-SCAN and its memory page: the captions of the scan's dwell,
    // no-signal time and cycles.
    Picture{19, pagePicture(19, {{255, 28, 44}, {256, 88, 44}, {257, 150, 44}})},
    // The memory page adds the captions of the channel's stored row and
    // their units: frequency, demodulation, antenna; bandwidth, squelch;
    // the squelch from memory.
    Picture{20, pagePicture(20, {{282, 28, 21}, {254, 96, 21}, {283, 120, 21}, {286, 184, 21}, {284, 28, 30},
                                 {285, 120, 30}, {486, 148, 30}, {287, 120, 37}, {255, 28, 44}, {256, 88, 44},
                                 {257, 150, 44}})},
    // The memory delete box with ALL, CURRENT and ESCAPE under SK4 to SK6
    // (from column 120 of the display).
    Picture{21, boxWithKeys(21, 23, sized(121, 34), 1, 3, {{297, 4, 2}, {298, 36, 12}})},
    Picture{22, digitalScanPicture()},                           // D-SCAN
    // D-SCAN set-up: the captions of the trace mode and of the measure time,
    // and LEVEL before the level window at the end of the display limits'
    // row, so that the level does not read as one of the limits.
    Picture{23, pagePicture(23, {{654, 28, 39}, {401, 28, 46}, {489, 172, 32}})},
    Picture{24, pagePicture(24)},                                // RX-CONF and its pages
    Picture{25, pagePicture(25)},
    Picture{26, pagePicture(26)},
    Picture{27, pagePicture(27, {{389, 28, 33}})},                  // AF: the audio offset
    Picture{28, pagePicture(28)},
    // The system page: the software versions by module (main, IF, IF
    // panorama, front-panel controller, DC converter), the serial number,
    // whose caption starts in the column of the RESET box's side.
    Picture{29, pagePicture(29, {{432, 28, 11}, {434, 80, 11}, {435, 40, 18}, {436, 40, 25}, {437, 40, 32},
                                 {438, 40, 39}, {433, 40, 46}})},
    Picture{30, pagePicture(30)},
    Picture{31, windowPicture(31, 24, sized(160, 40), kFramed, {{449, 4, 11}, {450, 4, 18}})},  // password
    Picture{32, windowPicture(32, 24, sized(160, 40), kFramed)},
    Picture{33, windowPicture(33, 24, sized(160, 40), kFramed)},
    Picture{34, boxWithKeys(34, 22, sized(200, 32), 0, 2, {{462, 4, 4}, {463, 4, 12}})},  // reset confirmation
    // The test: the captions of the module states in the row above them
    // (DC converter, processor, front end, preselector, IF section, serial
    // interface, DSP IF section, IF panorama DDC), a column of 26 each, the
    // first starting right of the running test's box's side (column 31).
    Picture{35, pagePicture(35, {{453, 32, 39}, {440, 58, 39}, {454, 84, 39}, {455, 110, 39}, {435, 136, 39},
                                 {456, 162, 39}, {457, 188, 39}, {458, 214, 39}})},
    Picture{36, windowPicture(36, 14, sized(70, 31), kFramed)},   // test running
    Picture{37, pagePicture(37)},                                 // DISPLAY and its pages
    // The settings pages: the captions left of their values, in the rows
    // the level readout and the bars leave free.
    // The receiver display's: the tuning aid's offset shown after its
    // caption while the aid is on.
    Picture{38, pagePicture(38, {{495, 28, 12}, {498, 28, 19}, {496, 28, 26}, {497, 28, 33}})},
    // The IF panorama's: the averaging's caption right of the small
    // panorama's scale and a column clear of it, the measure time's under
    // the panorama.
    Picture{39, pagePicture(39, {{402, 124, 12}, {401, 28, 46}})},
    Picture{40, pagePicture(40, {{500, 28, 12}, {499, 28, 26}})},                 // level bars
    Picture{41, pagePicture(41, {{418, 28, 12}, {417, 28, 19}, {389, 28, 26}})},                 // tone bars
    // Big frequency: its unit, the knob's progression in use, and those
    // kept for CW and SSB and for the other demodulations.
    Picture{42, pagePicture(42, {{254, 224, 23}, {574, 150, 46}, {451, 62, 32}, {452, 166, 32}})},
    Picture{43, pagePicture(43)},                    // bandwidth: its grouping's own captions
    // Measured values: modulation depth, the offset, frequency and phase
    // deviation on the left with their units in a column, which stand
    // whether the values do or not (the offset's view writes its own);
    // mode and beta share on the right, the measure time below.
    Picture{44, pagePicture(44, {{379, 28, 12}, {384, 100, 12}, {389, 28, 20}, {380, 28, 32}, {385, 100, 32},
                                 {381, 28, 39}, {386, 100, 39}, {654, 122, 12}, {374, 122, 26}, {401, 28, 46}})},
    Picture{45, pagePicture(45, {{384, 104, 46}})},  // SETUP: the unit of the battery's charge
    // The keys: the captions left of their values, the increment's unit
    // right of it.
    Picture{46, pagePicture(46, {{574, 28, 12}, {575, 28, 28}, {253, 120, 28}, {577, 28, 35}, {578, 28, 42}})},
    // The messages: how long and how loud under the status window, the two
    // kinds of message reported side by side under them.
    Picture{47, pagePicture(47, {{604, 28, 28}, {605, 28, 35}, {606, 28, 42}, {607, 124, 42}})},
    Picture{48, pagePicture(48, {{639, 28, 12}})},
    // The power page: the battery's charge before its unit and its state.
    Picture{49, pagePicture(49, {{622, 28, 12}, {623, 28, 28}, {628, 88, 28}, {626, 28, 35}, {625, 28, 42}})},
    Picture{55, boxWithKeys(55, 22, sized(200, 32), 0, 2, {{729, 4, 4}})},  // apply changes?
    Picture{56, pagePicture(56, {{644, 28, 28}, {643, 28, 35}})},  // AUX: the output and the control under the status window
    Picture{57, stripPicture(57, 25, 0, 0, 239, 0)},  // the remote screen's keyboard-lock line
    Picture{58, remoteScreenPicture(58, 736)},        // RS 232 PPP
    Picture{59, remoteScreenPicture(59, 735)},        // RS 422/485
    Picture{60, remoteScreenPicture(60, 734)},        // RS 232
    Picture{61, remoteScreenPicture(61, 737)},        // IEC 625
    Picture{62, remoteScreenPicture(62, 738)},        // LAN
};

constexpr kernel::SequenceTable makeTable() {
    kernel::SequenceTable table{};
    for (std::uint16_t instance = 0; instance < table.size(); ++instance) {
        table[instance] = kEmptyPicture.definition(instance);
    }
    table[0] = kStartUp.definition(0);
    table[1] = kStop.definition(1);
    table[3] = kKnobSession.definition(3);
    table[4] = kMainScreen.definition(4);
    table[kFramePicture] = kCommonFrame.definition(kFramePicture);
    for (const Picture& picture : kScreenPictures) table[picture.instance] = picture.image.definition(picture.instance);
    for (std::uint16_t i = 0; i < kRemoteControlScreens.size(); ++i) {
        const auto instance = static_cast<std::uint16_t>(kFirstRemoteScreen + i);
        table[instance] = kRemoteControlScreens[i].definition(instance);
    }
    table[63] = kSystemErrorBoxPicture.definition(63);
    table[64] = kUserErrorWindowPicture.definition(64);
    table[65] = kStatusWindowPicture.definition(65);
    table[66] = kUserErrorLine.definition(66);
    table[67] = kUserErrorLine.definition(67);
    table[68] = kUserErrorMessage.definition(68);
    table[69] = kStatusSeparated.definition(69);
    table[70] = kUserErrorAsItStands.definition(70);
    table[71] = kFunctionalErrorLine.definition(71);
    table[72] = kStatusMessage.definition(72);
    return table;
}

}  // namespace

const kernel::SequenceTable kStoredSequences = makeTable();

}  // namespace romdata
