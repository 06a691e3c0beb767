/*
 * Turns a text with its percent codes into positioned segments: stretches of characters that share
 * one view, each with a rectangle and a zero-terminated run in the layout's character buffer. The
 * reader supplies characters and codes one by one; characters extend the open segment, codes close
 * it, move the pen or change the view. Positions are first laid down from the anchor in reading
 * direction, and finished stretches are shifted afterwards, once their width and height are known,
 * to meet the justification. A box wraps or truncates the lines. In cursor mode 1 each segment
 * also records which text indexes it covers and where characters without an index lie. Segments,
 * pen, run and line extent change together, so the order of closing, aligning and restarting
 * matters.
 */
#include "graphics/text/text_layout.h"

#include <algorithm>
#include <array>

#include "graphics/draw/graphic_context.h"
#include "graphics/draw/graphic_info.h"
#include "graphics/text/font.h"
#include "input/views/textview.h"

namespace graphics {
namespace {

using namespace kernel;
namespace Code = TypographCode;
namespace Change = input::TextViewChange;
namespace Justify = input::HorizontalJustification;

constexpr CallIdentifier kTextviewGetView{input::kTextviewModule, 6};
// The instance under which Textview and Numview parse a code straight from the reader handed over
// in the request.
constexpr Instance kEditInPlace = -4;
// Includes the terminating zero, and is passed on in one byte, so it must stay below 256.
constexpr std::size_t kNumberBuffer = 150;

// A continuing close hands the view on to the next segment; a final one ends the last segment and
// opens no other.
enum class Close { plain, continuing, final };

// The columns covered since the last horizontal restart, both ends included. A character of 8
// placed at 10 gives 10 to 17.
struct Run {
    int left;
    int right;  // left - 1 while empty
    bool empty() const { return right < left; }
};

// Top and bottom rows of the segments closed since the current vertical run began, as
// alignVertical needs them.
struct LineExtent {
    bool empty = true;
    int top = 0;
    int bottom = 0;
};

// One object lays out one text: run is called once, and the members hold the state between
// characters.
class Layout {
public:
    Layout(const TextSource& source, std::uint8_t mode, const DefaultView& defaults, TextLayout& out)
        : source_(source), mode_(mode), defaults_(defaults), out_(out) {}

    Result run() {
        if (const Result failed = begin(); failed != kDone) return failed;
        for (;;) {
            // While a number is being read its own text replaces the main one; when it ends, the
            // main reader goes on behind the number code.
            input::TextReader& reader = inNumber_ ? number_ : main_;
            if (reader.lookAhead[0] == 0) {
                if (!inNumber_) break;
                inNumber_ = false;
                continue;
            }
            // Tested before the character is noted or placed, so the character at the stop index
            // is no longer part of the layout.
            if (stopsHere()) break;
            // The index is read from the reader's position and must be noted before the character
            // or code is consumed.
            if (mode_ == 1) {
                if (const Result failed = noteIndex(); failed != kDone) return failed;
            }
            const Result failed = reader.lookAhead[0] == '%' ? code(reader) : character(reader);
            if (failed != kDone) return failed;
        }
        return end();
    }

private:
    // ---- the steps before the first character
    Result begin() {
        out_.segmentCount = 0;
        out_.groupCount = 0;
        out_.groupCounted = false;
        // Entries left from an earlier layout would otherwise pass as indexes and line ends of
        // this one.
        out_.cursors.fill(kNoSegmentCursor);
        if (!defaults_.loaded) return Code::noDefaults;
        if (const Result failed = startReader(); failed != kDone) return failed;
        // The first segment's view is filled in place, and view codes before the first character
        // go on editing it there.
        input::TextViewRecord& view = out_.segments[0].view;
        // Without a view in the source, or with view number 1, the module's default view and tabs
        // apply.
        if ((source_.flags & TextOutFlag::view) == 0 || source_.view == 1) {
            view = defaults_.view;
            tabs_ = defaults_.tabs;
        } else {
            input::TextViewGetRequest request{&view, &tabs_, 1};
            const Result got = callRegistered(kTextviewGetView, source_.view, argumentOf(&request));
            if (isFailure(got)) return got;
        }
        leftToRight_ = (view.flags & TextStyle::rightToLeft) == 0;
        // The start point comes first: the box is built around it, and the line start depends on
        // both.
        if (const Result failed = startPoint(); failed != kDone) return failed;
        setBoxAroundStart(view);
        y_ = startY_;
        lineStartX_ = startX_;
        pen_ = lineStart();
        // Kind 1 cuts the line off at the box, kind 0 wraps it.
        truncateAtBox_ = box_ && view.lKind == 1;
        erase_ = view.eMode >= 2;
        // The ascent and descent are needed before the first rectangle is opened below.
        if (const Result failed = fetchFont(view.font); failed != kDone) return failed;
        fontNumber_ = view.font;
        // A run start of -1 means that nothing has to be aligned; any other value is the first
        // segment to be shifted.
        horizontalRunStart_ = needsNoShift(view) ? -1 : 0;
        justificationSegment_ = 0;
        verticalRunStart_ = view.verticalJustification == input::VerticalJustification::s ? -1 : 0;
        // The open segment is the last one counted, so the count must be 1 before openSegmentRect
        // asks for its view.
        out_.segmentCount = 1;
        run_ = {pen_, pen_ - 1};
        openSegmentRect();
        return kDone;
    }

    Result startReader() {
        const Result started = openReader();
        if (started != kDone) return started;
        // A reader that already stands in an included text has lost the top-level start, so it is
        // recovered from where the outermost include returns to.
        topLevelStart_ = main_.depth == 0 ? main_.start : includeCodeBefore(main_.includes[0].resume);
        return kDone;
    }

    // The reader's start moves into each included text and stays there when
    // reading returns; indexes count from the top-level text's first byte,
    // found again from the end of the include code that opens it:
    // "%{T", digits, "}".
    static const char* includeCodeBefore(const char* resume) {
        // For "%{T12}" the return address is offset 6: the walk starts at the last digit, offset
        // 4, stops at the T, offset 2, and answers offset 0, the percent sign.
        const char* code = resume - 2;
        while (*code >= '0' && *code <= '9') --code;
        return code - 2;
    }

    Result openReader() {
        // A reader handed over by the caller goes on from its own position; the layout steps a
        // copy.
        if (source_.readerState != nullptr) {
            main_ = *source_.readerState;
            return kDone;
        }
        main_ = input::TextReader{};
        Instance text = source_.text;
        // A string wins over a text number if both flags are set. Its start must be in the reader
        // before the start call, which then gets no text instance.
        if ((source_.flags & TextOutFlag::string) != 0) {
            main_.start = source_.string;
            text = kNone;
        } else if ((source_.flags & TextOutFlag::textNumber) == 0) {
            return Code::nothingToRead;
        }
        const Result started = input::callTextReader(input::kTextStartString, text, main_);
        return isFailure(started) ? started : kDone;
    }

    Result startPoint() {
        if ((source_.flags & TextOutFlag::position) != 0) {
            startX_ = source_.x;
            startY_ = source_.y;
            return kDone;
        }
        // Without a given position the text starts at the context's current point.
        GraphicInfo info{};
        const Result got = graphic_getInfo(source_.context, argumentOf(&info));
        if (isFailure(got)) return got;
        startX_ = info.positionX;
        startY_ = info.positionY;
        return kDone;
    }

    // The box of the view around the start point. Justification 2 takes
    // the bounds of right justification: its text ends at the anchor.
    void setBoxAroundStart(const input::TextViewRecord& view) {
        const int w = view.lNumber;
        // A width of 0 or another kind means no box; the bounds computed below are then ignored.
        box_ = w != 0 && (view.lKind == 0 || view.lKind == 1);
        boxWidth_ = w;
        // With the start at 100 and a width of 50, centre gives 75 to 124, left 100 to 149, and
        // the others 50 to 100 with the anchor column included.
        switch (view.horizontalJustification) {
            case Justify::centre:
                boxLeft_ = startX_ - w / 2;
                boxRight_ = boxLeft_ + w - 1;
                break;
            case Justify::left:
                boxLeft_ = startX_;
                boxRight_ = startX_ + w - 1;
                break;
            default:
                boxLeft_ = startX_ - w;
                boxRight_ = startX_;
                break;
        }
        // Kept because later line starts narrow the current box, and each new one is derived from
        // these bounds again.
        startBoxLeft_ = boxLeft_;
        startBoxRight_ = boxRight_;
    }

    // The box again around the line start x, from the box around the start.
    void deriveBoxAroundLineStart(const input::TextViewRecord& view) {
        const int l = lineStartX_;
        // At the start point the box needs no narrowing.
        if (!box_ || l == startX_) return;
        boxLeft_ = startBoxLeft_;
        boxRight_ = startBoxRight_;
        switch (view.horizontalJustification) {
            case Justify::centre: {
                // The box stays symmetric about the new centre and inside the old one. For 75 to
                // 124 and a line start of 90, half is min(15, 34) = 15, so the box becomes 75 to
                // 105.
                const int half = std::min(l - boxLeft_, boxRight_ - l);
                boxLeft_ = l - half;
                boxRight_ = l + half;
                break;
            }
            case Justify::atCharacter:
                (leftToRight_ ? boxRight_ : boxLeft_) = l;
                break;
            case Justify::left:
                boxLeft_ = l;
                break;
            default:
                boxRight_ = l;
                break;
        }
        boxWidth_ = boxRight_ - boxLeft_ + 1;
    }

    bool needsNoShift(const input::TextViewRecord& view) const {
        // Text that already runs away from its anchor in reading direction stays where it was put
        // down.
        return (view.horizontalJustification == Justify::left && leftToRight_) ||
               (view.horizontalJustification == Justify::right && !leftToRight_);
    }

    Result fetchFont(std::int16_t font) {
        const Result got = font_info(font, argumentOf(&font_));
        // Every answer that is no failure becomes kDone, because the callers compare with kDone.
        return isFailure(got) ? got : kDone;
    }

    // ---- positions and segments
    int openIndex() const { return out_.segmentCount - 1; }
    input::TextViewRecord& openView() { return out_.segments[static_cast<std::size_t>(openIndex())].view; }
    // While text is being cut off, view codes act on a side copy, so the open segment keeps its
    // view until the text becomes visible again.
    input::TextViewRecord& currentView() { return truncating_ ? sideView_ : openView(); }

    int lineStart() const {
        // From right to left the pen is the first column right of the next character, as place
        // subtracts the width before it uses the pen. A box from 50 to 100 starts at 101.
        if (box_) return leftToRight_ ? boxLeft_ : boxRight_ + 1;
        return leftToRight_ ? lineStartX_ : lineStartX_ + 1;
    }

    void openSegmentRect() {
        const input::TextViewRecord& view = openView();
        // An erasing view also covers the gap to the next line, so that its background joins up.
        const int extra = erase_ ? view.verticalSpacing + font_.lineGap : 0;
        // The pen's y is the base line; the rectangle starts one ascent above it and has no width
        // yet.
        segment_ = {static_cast<std::int16_t>(pen_), static_cast<std::int16_t>(y_ - font_.ascent), 0,
                    static_cast<std::int16_t>(font_.ascent + font_.descent + extra)};
    }

    void restartRun() {
        run_ = {pen_, pen_ - 1};
        openSegmentRect();
    }

    Result closeSegment(Close kind) {
        TextSegment& segment = out_.segments[static_cast<std::size_t>(openIndex())];
        const int spacing = segment.view.horizontalSpacing;
        // The spacing behind the last character is taken off again: three steps of 9 with a
        // spacing of 1 leave 26 of 27. From right to left it lies on the left side, so the
        // rectangle also moves right.
        if (segment_.width > 0) {
            if (!leftToRight_) segment_.x = static_cast<std::int16_t>(segment_.x + spacing);
            segment_.width = static_cast<std::int16_t>(segment_.width - spacing);
        }
        segment.rect = segment_;
        if (verticalRunStart_ != -1) coverLine(segment_);
        // Points into the layout's own buffer, so a segment's text is valid until the area is laid
        // out again.
        segment.characters = &out_.characters[runStart_];
        if (mode_ == 1) openCursor().continued = 1;
        // The zero needs no further check: place and the check below keep one byte free behind the
        // characters.
        if (kind == Close::final) {
            out_.characters[used_] = 0;
            closedFinal_ = true;
            return kDone;
        }
        // Each closed segment costs a byte of the buffer for its zero, an empty one too.
        out_.characters[used_++] = 0;
        if (used_ >= kCharacterBuffer) return Code::bufferFull;
        runStart_ = used_;
        if (out_.segmentCount == kMostSegments) return Code::tooManySegments;
        ++out_.segmentCount;
        // The count has just been raised, so this clears the entry of the new segment, not of the
        // one just closed.
        openCursor() = kNoSegmentCursor;
        if (kind == Close::continuing || !textSeen_) openView() = segment.view;
        openSegmentRect();
        return kDone;
    }

    void coverLine(const ScreenRect& rect) {
        const int top = rect.y;
        const int bottom = rect.y + rect.height - 1;
        // The first segment sets the extent; starting from zeros would stretch the line to the top
        // of the screen.
        if (line_.empty) {
            line_ = {false, top, bottom};
            return;
        }
        line_.top = std::min(line_.top, top);
        line_.bottom = std::max(line_.bottom, bottom);
    }

    // Moves the segments from `first` on, the open one included.
    void shiftSegments(int first, int dx, int dy) {
        // The open segment's rectangle is still in segment_ and not in the table; only after the
        // final close is the table entry valid too.
        const int stored = closedFinal_ ? openIndex() + 1 : openIndex();
        for (int i = std::max(first, 0); i < stored; ++i) {
            ScreenRect& rect = out_.segments[static_cast<std::size_t>(i)].rect;
            rect.x = static_cast<std::int16_t>(rect.x + dx);
            rect.y = static_cast<std::int16_t>(rect.y + dy);
        }
        segment_.x = static_cast<std::int16_t>(segment_.x + dx);
        segment_.y = static_cast<std::int16_t>(segment_.y + dy);
    }

    void countGroup() {
        // Counts at most once until a view code clears the flag, however many alignments happen in
        // between.
        if (out_.groupCounted) return;
        ++out_.groupCount;
        out_.groupCounted = true;
    }

    int horizontalShift(std::uint8_t justification) const {
        if (run_.empty()) return 0;
        // One less than the number of columns, as both ends belong to the run.
        const int width = run_.right - run_.left;
        switch (justification) {
            case Justify::centre:
                // With a box from 0 to 99 and a run from 0 to 59 the free 40 columns are halved to
                // a shift of 20. Without a box the run moves back by half its width, so 100 to 140
                // becomes 80 to 120, centred on its anchor.
                if (box_) return leftToRight_ ? (boxRight_ - run_.right) / 2 : (boxLeft_ - run_.left) / 2;
                return leftToRight_ ? -width / 2 : width / 2;
            // Up to its alignment character the text is set like right-justified text and ends at
            // the anchor.
            case Justify::atCharacter:
            case Justify::right:
                if (!leftToRight_) return 0;
                return box_ ? boxRight_ - run_.right : -width;
            case Justify::left:
                if (leftToRight_) return 0;
                return box_ ? boxLeft_ - run_.left : width;
            default:
                return 0;
        }
    }

    void alignHorizontal(bool movePen) {
        if (horizontalRunStart_ == -1) return;
        // The view that was in force when the run began decides, not that of the open segment,
        // which may have changed since.
        input::TextViewRecord& view = out_.segments[static_cast<std::size_t>(justificationSegment_)].view;
        const int shift = horizontalShift(view.horizontalJustification);
        shiftSegments(horizontalRunStart_, shift, 0);
        // The run moves with its segments, since pen and box checks go on from it.
        run_.left += shift;
        run_.right += shift;
        // The part up to the alignment character is settled; what follows must not be shifted by
        // that rule again.
        if (view.horizontalJustification == Justify::atCharacter) view.horizontalJustification = Justify::left;
        countGroup();
        // The pen follows only when text continues behind the aligned part; callers that return to
        // a line edge set it themselves.
        if (movePen) pen_ = leftToRight_ ? run_.right + 1 : run_.left;
    }

    Result alignVertical() {
        if (verticalRunStart_ == -1 || line_.empty) return kDone;
        const input::TextViewRecord& view = out_.segments[static_cast<std::size_t>(verticalRunStart_)].view;
        // The font at the start of the vertical run is the reference, and font_ may hold another
        // one by now.
        FontInfo font{};
        if (const Result got = font_info(view.font, argumentOf(&font)); isFailure(got)) return got;
        const int height = line_.bottom - line_.top;
        int shift = 0;
        switch (view.verticalJustification) {
            case input::VerticalJustification::bottom: shift = font.ascent - height; break;
            case input::VerticalJustification::centre: shift = font.ascent - (height + 1) / 2; break;
            case input::VerticalJustification::t: shift = font.ascent; break;
            default: break;
        }
        shiftSegments(verticalRunStart_, 0, shift);
        countGroup();
        return kDone;
    }

    Result newLine() {
        // The open segment already belongs to the new line, so the one before it ends the old
        // line.
        if (openIndex() >= 1) out_.cursors[static_cast<std::size_t>(openIndex() - 1)].lineEnd = 1;
        // The finished line has to be shifted before the run is restarted, which forgets its
        // columns.
        alignHorizontal(false);
        pen_ = lineStart();
        const int before = std::max(openIndex() - 1, 0);
        // The vertical spacing is that of the line just ended, not of the segment opened for the
        // next.
        y_ += font_.height + font_.lineGap + out_.segments[static_cast<std::size_t>(before)].view.verticalSpacing;
        // Set even for text that needs no shift; horizontalShift then answers 0.
        horizontalRunStart_ = openIndex();
        justificationSegment_ = openIndex();
        restartRun();
        return kDone;
    }

    // ---- characters
    Result character(input::TextReader& reader) {
        if (const Result failed = place(static_cast<std::uint8_t>(reader.lookAhead[0])); failed != kDone) {
            return failed;
        }
        return advance(reader, 1);
    }

    Result place(std::uint8_t c) {
        // Cut-off characters count as seen text too, but are neither stored nor measured.
        textSeen_ = true;
        if (truncating_) return kDone;
        const input::TextViewRecord* view = &openView();
        const int advanceWidth = (view->flags & TextStyle::proportional) != 0
                                     ? font_glyphEntry(font_, c).width + font_.spacing
                                     : font_.maximumWidth;
        const int step = advanceWidth + view->horizontalSpacing;
        // With a box of 100 and steps of 10 the tenth character is tested as 89 + 10 = 99 and
        // stays, the eleventh as 99 + 10 = 109 and goes over.
        if (box_ && (run_.right - run_.left) + step > boxWidth_) {
            if (const Result failed = closeSegment(Close::continuing); failed != kDone) return failed;
            if (truncateAtBox_) {
                truncating_ = true;
                // View codes in the cut-off text go on from the view the visible text ended with.
                sideView_ = openView();
                return kDone;
            }
            if (const Result failed = newLine(); failed != kDone) return failed;
            // The close above has opened another segment, so the view must be looked up again.
            view = &openView();
            // The wrapped character's index is the last of the segment before
            // and the first of this one.
            if (mode_ == 1 && currentIndex_ != -1) {
                openCursor().firstIndex = openCursor().lastIndex = static_cast<std::int16_t>(currentIndex_);
            }
        }
        // Leaves room for the terminating zero behind this character.
        if (used_ + 1 >= kCharacterBuffer) return Code::bufferFull;
        out_.characters[used_++] = static_cast<char>(c);
        segment_.width = static_cast<std::int16_t>(segment_.width + step);
        if (leftToRight_) {
            run_.right += step;
            // From left to right the pen stands behind the run; from right to left the run grows
            // to the left and the segment's x moves with it.
            pen_ = run_.right + 1;
        } else {
            run_.left -= step;
            pen_ = run_.left;
            segment_.x = static_cast<std::int16_t>(pen_);
        }
        // The alignment character belongs to the aligned part. That part is closed and shifted at
        // once, and the next rectangle is opened again because the pen has moved since the close.
        if (view->horizontalJustification == Justify::atCharacter && c == view->kCharacter) {
            if (const Result failed = closeSegment(Close::continuing); failed != kDone) return failed;
            alignHorizontal(true);
            openSegmentRect();
        }
        return kDone;
    }

    // ---- cursor bookkeeping (mode 1)
    SegmentCursor& openCursor() { return out_.cursors[static_cast<std::size_t>(openIndex())]; }

    // The index of the current character in the top-level text, -1 in an
    // included text or a number.
    int characterIndex() const {
        if (inNumber_ || main_.depth != 0) return -1;
        // The reader's pointer is three bytes ahead of the current character: 5 bytes from the
        // start mean index 2. Zeros in the first two look-ahead places add the steps the pointer
        // no longer makes at the end.
        return static_cast<int>(main_.readPointer - topLevelStart_ - 3) + (main_.lookAhead[0] == 0 ? 1 : 0) +
               (main_.lookAhead[1] == 0 ? 1 : 0);
    }

    Result noteIndex() {
        const int index = characterIndex();
        // Kept for place, which gives a wrapped character's index to its new segment.
        currentIndex_ = index;
        // The first character without an index opens a range and the following ones extend it; the
        // next indexed character closes it.
        if (index == -1) return inRange_ ? kDone : startRange();
        if (inRange_) endRange(index);
        lastIndex_ = index;
        SegmentCursor& cursor = openCursor();
        // The first index stays, the last one moves on with each character. Codes are noted as
        // well, by the index of their percent sign.
        if (cursor.firstIndex == -1) cursor.firstIndex = static_cast<std::int16_t>(index);
        cursor.lastIndex = static_cast<std::int16_t>(index);
        return kDone;
    }

    // An included text starts after the last index; a number's characters
    // stand for the number code, whose index was the last one. A segment
    // holds one range at most.
    Result startRange() {
        // While text is cut off no segment is closed, so the new range takes the place of the old
        // entry.
        if (openCursor().rangeStart != -1 && !truncating_) {
            if (const Result failed = closeSegment(Close::continuing); failed != kDone) return failed;
        }
        SegmentCursor& cursor = openCursor();
        cursor.rangeStart = static_cast<std::int16_t>(inNumber_ ? std::max(lastIndex_, 0) : lastIndex_ + 1);
        // Counted in characters of the open run, so it names the next character to be stored.
        cursor.rangeStartPosition = static_cast<std::int16_t>(used_ - runStart_);
        rangeSegment_ = openIndex();
        inRange_ = true;
        return kDone;
    }

    void endRange(int resumed) {
        // The range covers everything up to the byte before the one where indexed text resumes: at
        // index 7 it ends at 6.
        const auto end = static_cast<std::int16_t>(resumed - 1);
        SegmentCursor& start = out_.cursors[static_cast<std::size_t>(rangeSegment_)];
        // The starting segment takes in the whole range, so that locate finds it there for each of
        // the range's indexes.
        start.lastIndex = end;
        SegmentCursor& cursor = openCursor();
        cursor.rangeEnd = end;
        cursor.rangeEndPosition = static_cast<std::int16_t>(static_cast<int>(used_ - runStart_) - 1);
        // A range over several segments gives its end segment the range's start as first index;
        // noteIndex then leaves that and moves the last index only.
        if (rangeSegment_ != openIndex()) cursor.firstIndex = start.rangeStart;
        inRange_ = false;
    }

    // ---- codes
    Result code(input::TextReader& reader) {
        const char letter = reader.lookAhead[1];
        switch (letter) {
            case '%':
                // The first sign is skipped and the second one placed as an ordinary character,
                // which also consumes it.
                if (const Result failed = advance(reader, 1); failed != kDone) return failed;
                return character(reader);
            case 'c': case 'e': case 'f': case 'l': case 'n': case 'r':
                if (const Result failed = lineCode(letter); failed != kDone) return failed;
                return advance(reader, 2);
            case '[':
                if (reader.lookAhead[2] == 'V') {
                    // The three opening characters are consumed first; the parser reads on from
                    // the view's description.
                    if (const Result failed = advance(reader, 3); failed != kDone) return failed;
                    return viewCode(reader);
                }
                if (reader.lookAhead[2] == 'N') {
                    // There is one number reader and one buffer, so a number cannot contain
                    // another. Past this check the reader is the main one, which numberCode uses
                    // directly.
                    if (inNumber_) return Code::numberInNumber;
                    if (const Result failed = advance(reader, 3); failed != kDone) return failed;
                    return numberCode();
                }
                return Code::badCode;
            default:
                return Code::badCode;
        }
    }

    Result lineCode(char letter) {
        // During truncation the open segment is empty and stays open to take up the text again.
        if (!truncating_) {
            if (const Result failed = closeSegment(Close::continuing); failed != kDone) return failed;
            textSeen_ = true;
        }
        switch (letter) {
            case 'n':
            case 'c':
                endTruncating();
                return newLine();
            // Back to the line start on the same base line: what follows lies over the text
            // before.
            case 'r':
                alignHorizontal(false);
                pen_ = lineStart();
                restartRun();
                return kDone;
            case 'l':
                // Without a box there is no far edge: the code does nothing.
                if (!box_) return kDone;
                alignHorizontal(false);
                // The pen goes to the far edge of the box in reading direction.
                pen_ = leftToRight_ ? boxRight_ + 1 : boxLeft_;
                restartRun();
                return kDone;
            case 'f':
                // Back to the start of the line, without aligning.
                endTruncating();
                pen_ = lineStart();
                restartRun();
                return kDone;
            default:  // 'e'
                return endRuns();
        }
    }

    Result endRuns() {
        if (!textSeen_) return kDone;
        // What has been set so far is aligned for good, and the text that follows forms new runs.
        // A start of -1 stays, since such text needs no alignment.
        if (horizontalRunStart_ != -1) {
            alignHorizontal(false);
            horizontalRunStart_ = openIndex();
            justificationSegment_ = openIndex();
        }
        if (verticalRunStart_ != -1) {
            if (const Result failed = alignVertical(); failed != kDone) return failed;
            verticalRunStart_ = openIndex();
            line_ = LineExtent{};
        }
        return kDone;
    }

    void endTruncating() {
        if (!truncating_) return;
        truncating_ = false;
        // The view as changed by codes in the cut-off text now applies to the visible text.
        openView() = sideView_;
    }

    Result viewCode(input::TextReader& reader) {
        const bool openHasCharacters = used_ > runStart_;
        // In mode 1 an empty open segment is closed too, because noteIndex has already entered
        // this code's index there.
        if (textSeen_ && !truncating_ && (openHasCharacters || mode_ == 1)) {
            if (const Result failed = closeSegment(Close::continuing); failed != kDone) return failed;
        }
        // A view code may begin another group, so the next alignment counts again.
        out_.groupCounted = false;
        input::TextViewRecord& view = currentView();
        const int oldX = pen_;
        // The parser works with positions relative to the start point; the start is added again to
        // what it hands back.
        input::TextPosition position{static_cast<std::int16_t>(pen_ - startX_), static_cast<std::int16_t>(y_ - startY_)};
        input::TextViewParseRequest request{&reader, &view, &tabs_, 1, &position, 0};
        const Result parsed = callRegistered(input::kTextviewParseView, kEditInPlace, argumentOf(&request));
        if (isFailure(parsed)) return parsed;
        // The parser has already edited the view in place; the mask tells which of the layout's
        // own values must follow.
        return applyViewChanges(view, request.changeMask, oldX, position.x + startX_, position.y + startY_);
    }

    Result applyViewChanges(const input::TextViewRecord& view, std::uint32_t mask, int oldX, int newX, int newY) {
        // The direction comes first, as every later step depends on it. From right to left the box
        // ends at the start point: with a start of 300 and a width of 100 it covers 201 to 300.
        if ((mask & Change::flags) != 0) {
            leftToRight_ = (view.flags & TextStyle::rightToLeft) == 0;
            if (box_ && !leftToRight_) {
                boxRight_ = startX_;
                boxLeft_ = startX_ - (boxWidth_ - 1);
            }
        }
        if ((mask & Change::eMode) != 0) erase_ = view.eMode >= 2;
        if ((mask & Change::font) != 0 && view.font != fontNumber_) {
            if (const Result failed = fetchFont(view.font); failed != kDone) return failed;
            fontNumber_ = view.font;
        }
        const bool absoluteX = (mask & Change::absoluteX) != 0;
        // The text so far is aligned to its old anchor before the new anchor or justification
        // replaces it.
        if ((mask & (Change::horizontalJustification | Change::verticalJustification | Change::absoluteX |
                     Change::absoluteY)) != 0 && textSeen_) {
            alignHorizontal((mask & Change::xSetByH) == 0);
        }
        if ((mask & (Change::absoluteX | Change::horizontalJustification)) != 0) {
            if (const Result failed = newHorizontalAnchor(view, absoluteX, newX); failed != kDone) return failed;
        }
        if ((mask & (Change::absoluteY | Change::relativeY | Change::firstLine)) != 0) y_ = newY;
        if ((mask & (Change::verticalJustification | Change::absoluteY)) != 0) {
            if (textSeen_) {
                if (const Result failed = alignVertical(); failed != kDone) return failed;
            }
            // Before the first character the run begins at segment 0, whose view was edited in
            // place.
            verticalRunStart_ = textSeen_ ? openIndex() : 0;
            line_ = LineExtent{};
            run_ = {pen_, pen_ - 1};
        }
        // An absolute x already contains the final position, so a relative move is left out beside
        // it.
        if ((mask & Change::relativeX) != 0 && !absoluteX) relativeMove(oldX, newX);
        if ((mask & Change::l) != 0) {
            if (const Result failed = newBox(view); failed != kDone) return failed;
        }
        if ((mask & Change::angle) != 0) {
            // The cursor code computes upright boxes from columns and rows, so a rotated view is
            // refused in mode 1.
            if (mode_ == 1 && view.angle != 0) return Code::rotatedWithCursor;
            if (textSeen_) alignHorizontal(false);
        }
        // Last, because the rectangle takes pen, base line, font and erase mode as changed above.
        openSegmentRect();
        return kDone;
    }

    Result newHorizontalAnchor(const input::TextViewRecord& view, bool absoluteX, int newX) {
        if (absoluteX) {
            lineStartX_ = newX;
            // Back at the start point the full box applies again; deriveBoxAroundLineStart leaves
            // the bounds alone in that case.
            if (newX == startX_ && box_) {
                boxLeft_ = startBoxLeft_;
                boxRight_ = startBoxRight_;
            }
            // A new anchor inside the box brings the text back into view and ends the truncation.
            if (truncating_) {
                const bool inside = leftToRight_ ? boxLeft_ <= newX && newX < boxRight_
                                                 : boxLeft_ < newX && newX <= boxRight_;
                if (inside) {
                    truncating_ = false;
                    if (leftToRight_) openView() = sideView_;
                }
            }
            // A line start must lie within the box around the start point, however narrow the
            // current box is.
            if (box_ && (newX < startBoxLeft_ || newX > startBoxRight_)) return Code::outsideBox;
        }
        horizontalRunStart_ = textSeen_ ? openIndex() : 0;
        justificationSegment_ = horizontalRunStart_;
        deriveBoxAroundLineStart(view);
        pen_ = box_ ? (leftToRight_ ? boxLeft_ : boxRight_ + 1) : lineStartX_;
        run_ = {pen_, pen_ - 1};
        return kDone;
    }

    void relativeMove(int oldX, int newX) {
        if (newX == oldX) return;
        // Forward means in reading direction, which is to the left for right-to-left text.
        const bool forward = leftToRight_ ? newX > oldX : newX < oldX;
        pen_ = newX;
        if (leftToRight_) {
            if (forward) {
                if (box_) pen_ = std::min(pen_, boxRight_ + 1);
                // The gap becomes part of the run, so it counts for the box and for the alignment
                // like characters would.
                run_.right = pen_ - 1;
                if (box_ && pen_ > boxRight_) {
                    newLine();
                    if (truncateAtBox_) truncating_ = true;
                }
                return;
            }
            if (box_) pen_ = std::max(pen_, boxLeft_);
            // Moving back may pass the run's beginning, so the run is widened to take in the pen.
            run_.left = std::min(run_.left, pen_);
            endTruncating();
            return;
        }
        if (forward) {
            if (box_) pen_ = std::max(pen_, boxLeft_);
            run_.left = pen_;
            return;
        }
        if (box_) pen_ = std::min(pen_, boxRight_ + 1);
        run_.right = std::max(run_.right, pen_ - 1);
        endTruncating();
    }

    Result newBox(const input::TextViewRecord& view) {
        setBoxAroundStart(view);
        truncateAtBox_ = (view.lKind & 1) != 0;
        // The new box is built around the start point, but the current line start has to lie in it
        // as well.
        if (box_ && (lineStartX_ < boxLeft_ || lineStartX_ > boxRight_)) return Code::outsideBox;
        deriveBoxAroundLineStart(view);
        return kDone;
    }

    Result numberCode() {
        numberBuffer_.fill(0);
        // The parser reads the code from the main reader and writes the number's text into the
        // buffer.
        input::ParseViewRequest request{&main_, numberBuffer_.data(), 0, static_cast<std::uint8_t>(kNumberBuffer)};
        const Result parsed = callRegistered(input::kNumviewParseView, kEditInPlace, argumentOf(&request));
        if (isFailure(parsed)) return parsed;
        // The zero is placed behind the text, at the latest in the buffer's last byte, 149.
        numberBuffer_[std::min<std::size_t>(request.outputLength, kNumberBuffer - 1)] = 0;
        // A fresh reader on the buffer; run switches to it with the next character, so codes in
        // the number's text are carried out too. The buffer is a member because it must last until
        // that reader is done.
        number_ = input::TextReader{};
        number_.start = numberBuffer_.data();
        const Result started = input::callTextReader(input::kTextStartString, kNone, number_);
        if (isFailure(started)) return started;
        inNumber_ = true;
        return kDone;
    }

    static Result advance(input::TextReader& reader, int steps) {
        for (int i = 0; i < steps; ++i) {
            const Result stepped = input::stepTextReader(reader);
            // A step answers kHandedBack when it went through; anything else stops the stepping
            // and goes to the caller.
            if (stepped != kHandedBack) return stepped;
        }
        return kDone;
    }

    // The stop index ends the layout at a top-level character.
    bool stopsHere() const {
        // A stop index of -1 means none. That also keeps characters without an index, which answer
        // -1, from matching.
        if (source_.stopIndex == -1 || !textSeen_) return false;
        return characterIndex() == source_.stopIndex;
    }

    // ---- the end
    Result end() {
        if (truncating_) {
            // The segment opened behind the cut-off line holds no characters and is dropped
            // instead of closed.
            --out_.segmentCount;
        } else if (const Result failed = closeSegment(Close::final); failed != kDone) {
            return failed;
        }
        if (mode_ == 1 && out_.segmentCount > 0) out_.cursors[out_.segmentCount - 1u].lineEnd = 1;
        if (!truncating_ && textSeen_) {
            // Comes after the final close, so that the last segment is in the table and its rows
            // are in the line extent.
            alignHorizontal(false);
            if (const Result failed = alignVertical(); failed != kDone) return failed;
        }
        measureExtent();
        return kDone;
    }

    void measureExtent() {
        // Extremes chosen so that the first rectangle replaces them all.
        int left = INT16_MAX, top = INT16_MAX, right = INT16_MIN, bottom = INT16_MIN;
        for (std::size_t i = 0; i < out_.segmentCount; ++i) {
            const ScreenRect& rect = out_.segments[i].rect;
            left = std::min<int>(left, rect.x);
            top = std::min<int>(top, rect.y);
            // Right and bottom are the last covered column and row, hence the + 1 in the result.
            // Rectangles at 10, 20 wide, and at 40, 5 wide, give 10 to 44 and a width of 35.
            right = std::max(right, rect.x + rect.width - 1);
            bottom = std::max(bottom, rect.y + rect.height - 1);
        }
        if (out_.segmentCount == 0) {
            out_.extent = {};
            return;
        }
        out_.extent = {static_cast<std::int16_t>(left), static_cast<std::int16_t>(top),
                       static_cast<std::int16_t>(right - left + 1), static_cast<std::int16_t>(bottom - top + 1)};
    }

    // Source, defaults and layout are held by reference and must outlive the object.
    const TextSource& source_;
    const std::uint8_t mode_;
    const DefaultView& defaults_;
    TextLayout& out_;
    input::TextReader main_{};
    input::TextReader number_{};
    bool inNumber_ = false;
    std::array<char, kNumberBuffer> numberBuffer_{};
    input::TabRecord tabs_{};
    input::TextViewRecord sideView_{};
    FontInfo font_{};
    // The font that font_ describes, so that an unchanged font is not fetched again.
    std::int16_t fontNumber_ = -1;
    int startX_ = 0;
    int startY_ = 0;
    // The column where the next character goes, and below it the base line of the current line.
    int pen_ = 0;
    int y_ = 0;
    // The anchor of the current lines: the start point until a view code sets an absolute x.
    int lineStartX_ = 0;
    bool box_ = false;
    int boxLeft_ = 0;
    int boxRight_ = 0;
    int boxWidth_ = 0;
    int startBoxLeft_ = 0;
    int startBoxRight_ = 0;
    bool truncateAtBox_ = false;
    bool leftToRight_ = true;
    bool erase_ = false;
    Run run_{0, -1};
    LineExtent line_{};
    // The rectangle of the open segment, copied into the table when the segment is closed.
    ScreenRect segment_{};
    // First segment of the run to be shifted, or -1 for none; justificationSegment_ is the segment
    // whose view says how.
    int horizontalRunStart_ = -1;
    int justificationSegment_ = 0;
    int verticalRunStart_ = -1;
    // Set by the first character or line code. Before that, view codes edit the first segment
    // instead of closing it.
    bool textSeen_ = false;
    bool truncating_ = false;
    bool closedFinal_ = false;
    const char* topLevelStart_ = nullptr;
    // The index noted last, -1 without one; lastIndex_ keeps the last real index, from which a
    // range takes its start.
    int currentIndex_ = -1;
    int lastIndex_ = -1;
    bool inRange_ = false;
    // The segment in which the open range began, which may no longer be the open segment when the
    // range ends.
    int rangeSegment_ = 0;
    // Bytes of the character buffer in use, and below it where the open segment's run begins;
    // their difference is the run's length so far.
    std::size_t used_ = 0;
    std::size_t runStart_ = 0;
};

}  // namespace

// Each call starts from fresh state and overwrites the layout given. After a failure the layout
// holds what had been set until then.
Result layoutText(const TextSource& source, std::uint8_t cursorMode, const DefaultView& defaults, TextLayout& layout) {
    return Layout(source, cursorMode, defaults, layout).run();
}

}  // namespace graphics
