// Line splitting, stripping and skipping over a window of the input that a file refills.
#include "io/line_source.h"

#include "kernel/trace.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <system_error>
#include <unistd.h>

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// Either character ends a line, so "\n", "\r\n" and a lone "\r" all work; consumeTerminator joins
// the pair into one ending.
bool isTerminator(char c) {
    return c == '\n' || c == '\r';
}

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

} // namespace

// The text is read where it stands, without a copy, so it must outlive this object and the lines
// taken from it. With eof_ set from the start, next() never asks for a refill.
LineSource::LineSource(std::string_view text)
    : data_(text.data()), end_(text.size()), eof_(true), size_(text.size()) {
    if (text.substr(0, 3) == kByteOrderMark) {
        pos_ = 3;
        // The mark counts as the start of a line, so an input holding nothing else is still one
        // blank line, and nextTriples leaves that first line to next().
        lineStarted_ = true;
    }
}

LineSource::LineSource(int fd, std::uint64_t size, const Progress* progress, std::size_t chunkBytes)
    : eof_(false), fd_(fd), size_(size), progress_(progress) {
    // A small file gets a buffer of its own size, not a whole chunk.
    const std::size_t chunk = std::max<std::size_t>(chunkBytes, 4);
    // The added 1 keeps the look-ahead above zero for the smallest chunk; findTerminator needs
    // that to move forward.
    crLook_ = std::min(kCrLookBytes, chunk / 16 + 1);
    // The spare byte in size + 1 leaves room for the read that returns 0 at the end of the file,
    // so a last line without a terminator does not force the buffer to grow. With a chunk of
    // 65536, a size of 10000 gives 10001 bytes, and a size of 100 gives 4096.
    capacity_ = static_cast<std::size_t>(
        std::clamp<std::uint64_t>(size + 1, std::min<std::size_t>(chunk, 4096), chunk));
}

bool LineSource::empty() {
    // Whether a file is empty is known only after a read, so the first fill happens here if next()
    // has not done it. A failed read leaves eof_ unset and the answer is then false.
    if (fd_ >= 0 && bytesRead_ == 0 && !eof_ && failure_.empty()) {
        refill();
    }
    return base_ + end_ == 0 && eof_;
}

bool LineSource::remainingBytes(std::uint64_t& bytes) const {
    const std::uint64_t consumed = base_ + pos_;
    // A size of 0 may mean that it is not known, and a file that has yielded more than its stated
    // size has grown; neither gives a figure to rely on.
    if (fd_ >= 0 && (size_ == 0 || bytesRead_ > size_)) {
        return false;
    }
    bytes = size_ > consumed ? size_ - consumed : 0;
    return true;
}

bool LineSource::readMore(char* into, std::size_t room, std::size_t& got) {
    // The end of the file is success with got at 0; false means a failure or a cancelled read,
    // with failure_ set, which stops the loops of next() and measureRest.
    got = 0;
    while (true) {
        const ssize_t n = ::read(fd_, into, room);
        if (n >= 0) {
            got = static_cast<std::size_t>(n);
            break;
        }
        if (errno != EINTR) {
            failure_ = std::strerror(errno);
            return false;
        }
    }
    bytesRead_ += got;
    if (progress_ != nullptr && *progress_ && !(*progress_)(bytesRead_, size_)) {
        cancelled_ = true;
        failure_ = "the read was cancelled";
        return false;
    }
    return true;
}

bool LineSource::refill() {
    if (!buffer_) {
        buffer_.reset(new char[capacity_]);
        data_ = buffer_.get();
    }
    // Everything before the line being held is consumed.
    const std::size_t keep = mode_ == Mode::Content ? contentStart_ : pos_;
    if (keep > 0) {
        std::memmove(buffer_.get(), buffer_.get() + keep, end_ - keep);
        base_ += keep;
        end_ -= keep;
        pos_ -= keep;
        if (mode_ == Mode::Content) {
            contentStart_ -= keep;
            scanned_ -= keep;
        }
    }
    if (end_ == capacity_) {
        // One line fills the buffer: it grows, up to the longest line a read holds.
        if (capacity_ > kMaxLineBytes) {
            failure_ = "line " + std::to_string(lineCount_ + 1) + " is longer than " +
                       std::to_string(kMaxLineBytes >> 20) + " MiB";
            return false;
        }
        // Capacity stops at one byte over the limit, which is what the test above recognises as
        // too long on the next call.
        const std::size_t grown = std::min(capacity_ * 2, kMaxLineBytes + 1);
        std::unique_ptr<char[]> larger(new char[grown]);
        std::memcpy(larger.get(), buffer_.get(), end_);
        buffer_ = std::move(larger);
        data_ = buffer_.get();
        capacity_ = grown;
    }
    // crPos_ is an index into the window as it was before the move and the read, so the remembered
    // search is void.
    crKnown_ = false;
    // The first fill reads on until the byte-order mark can be told.
    do {
        std::size_t got = 0;
        if (!readMore(buffer_.get() + end_, capacity_ - end_, got)) {
            return false;
        }
        end_ += got;
        eof_ = got == 0;
    } while (base_ == 0 && end_ < 3 && !eof_ && end_ < capacity_);
    // Later fills cannot match here: once input has been consumed, pos_ or base_ is no longer 0.
    if (base_ == 0 && pos_ == 0 && std::string_view(data_, end_).substr(0, 3) == kByteOrderMark) {
        pos_ = 3;
        lineStarted_ = true;
    }
    return true;
}

// Returns the index of the first '\n' or '\r' at or after from, or end_ when the window holds
// none. The place of the next '\r' is remembered between calls, so a file with '\n' endings is not
// searched for '\r' again at each line. Reuse is sound because from only moves forward within a
// window and refill drops the memory.
std::size_t LineSource::findTerminator(std::size_t from) {
    while (true) {
        if (!crKnown_ || crPos_ < from) {
            // A bounded way ahead: after a refill only one line is found here before the
            // point lines are read on their own, and a whole window is not searched for it.
            const std::size_t limit = end_ - from > crLook_ ? from + crLook_ : end_;
            const void* cr = std::memchr(data_ + from, '\r', limit - from);
            crPos_ = cr != nullptr ? static_cast<std::size_t>(static_cast<const char*>(cr) - data_)
                                   : limit;
            // True when the search stopped at the limit without a '\r'. crPos_ is then only how
            // far the window is known to be free of one, not a line end, and the loop goes on from
            // there.
            crBound_ = cr == nullptr && limit < end_;
            crKnown_ = true;
        }
        const void* lf = std::memchr(data_ + from, '\n', crPos_ - from);
        if (lf != nullptr) {
            return static_cast<std::size_t>(static_cast<const char*>(lf) - data_);
        }
        if (!crBound_) {
            return crPos_;
        }
        from = crPos_;
        crKnown_ = false;
    }
}

void LineSource::consumeTerminator() {
    if (data_[pos_++] != '\r') {
        return;
    }
    if (pos_ < end_) {
        if (data_[pos_] == '\n') {
            ++pos_;
        }
    } else if (!eof_) {
        // The '\r' was the window's last byte, so whether a '\n' belongs to it shows only after a
        // refill. The flag makes the next reader drop that '\n' instead of counting a blank line.
        skipLineFeed_ = true;
    }
}

bool LineSource::countLine() {
    ++lineCount_;
    // Stopping here keeps the int count from overflowing on a further line.
    if (lineCount_ == INT_MAX) {
        failure_ = "the file has too many lines";
        return false;
    }
    return true;
}

void LineSource::endSkippedLine(bool comment) {
    lineStarted_ = false;
    mode_ = Mode::LineStart;
    // Only a blank line sets the flag, and a comment leaves it as it is. After a blank line and
    // then a comment, the next content line still has afterBlank set.
    blankSkipped_ = blankSkipped_ || !comment;
    if (countLine()) {
        trace(comment ? "#" : "\"\"");
    }
}

// Works as a state machine whose state lives in members, so a line may be cut by the window's end
// at any byte: a case that runs out sets pos_ to end_ and continues, the top of the loop refills,
// and the same mode resumes. False means the end of the input or a failure, told apart by
// failure_.
bool LineSource::next(Line& line) {
    while (failure_.empty()) {
        if (pos_ == end_ && !eof_) {
            if (!refill()) {
                return false;
            }
            continue;
        }
        if (skipLineFeed_) {
            skipLineFeed_ = false;
            if (pos_ < end_ && data_[pos_] == '\n') {
                ++pos_;
            }
            continue;
        }
        switch (mode_) {
        case Mode::LineStart: {
            while (pos_ < end_ && isBlank(data_[pos_])) {
                ++pos_;
                // The blanks themselves are dropped by a refill, so this flag is what remembers
                // them. An input ending in "a\n  " has two lines, one ending in "a\n" has one.
                lineStarted_ = true;
            }
            if (pos_ == end_) {
                if (!eof_) {
                    continue;
                }
                if (lineStarted_) {
                    endSkippedLine(false);
                }
                return false;
            }
            const char c = data_[pos_];
            if (isTerminator(c)) {
                endSkippedLine(false);
                consumeTerminator();
                continue;
            }
            lineStarted_ = true;
            if (c == '#') {
                mode_ = Mode::Comment;
            } else {
                mode_ = Mode::Content;
                contentStart_ = pos_;
                scanned_ = pos_;
            }
            continue;
        }
        case Mode::Comment: {
            // A comment is passed over, not held, however long it is.
            pos_ = findTerminator(pos_);
            if (pos_ == end_) {
                if (eof_) {
                    endSkippedLine(true);
                    return false;
                }
                continue;
            }
            endSkippedLine(true);
            consumeTerminator();
            continue;
        }
        case Mode::Content: {
            const std::size_t terminator = findTerminator(scanned_);
            if (terminator == end_ && !eof_) {
                // Bytes already searched are not searched again after the refill, so a line
                // spanning many chunks is scanned once. Moving pos_ to the end is what triggers
                // that refill; contentStart_ keeps the text.
                scanned_ = end_;
                pos_ = end_;
                continue;
            }
            std::size_t stop = terminator;
            while (stop > contentStart_ && isBlank(data_[stop - 1])) {
                --stop;
            }
            if (!countLine()) {
                return false;
            }
            // The text points into the window, not to a copy, so for a file it holds only until
            // the next refill. It is never empty, as contentStart_ is on a character that is not
            // blank.
            line.text = std::string_view(data_ + contentStart_, stop - contentStart_);
            line.number = lineCount_;
            line.afterBlank = blankSkipped_;
            blankSkipped_ = false;
            mode_ = Mode::LineStart;
            lineStarted_ = false;
            pos_ = terminator;
            if (pos_ < end_) {
                consumeTerminator();
            }
            return true;
        }
        }
    }
    return false;
}

// A fast path over lines that stand whole in the window: appends up to count points to row and
// returns how many. It never refills, so its pointers stay good throughout. At the first line it
// cannot settle, it stops with pos_ at that line's start, and the caller goes on with next(). line
// receives the last point's line and is untouched when no point was read.
std::size_t LineSource::nextTriples(std::vector<Point3>& row, std::size_t count, Line& line) {
    if (!failure_.empty() || skipLineFeed_ || mode_ != Mode::LineStart || lineStarted_) {
        return 0;
    }
    const char* const end = data_ + end_;
    const char* at = data_ + pos_;
    // The last line read: where its text begins and its end; the line count and blankSkipped_
    // are kept here while the run goes on, and given back where a member function needs them.
    const char* lastText = nullptr;
    const char* lastEnd = nullptr;
    int lines = lineCount_;
    int lastNumber = 0;
    bool blank = blankSkipped_;
    bool lastAfterBlank = false;
    std::size_t got = 0;
    while (got < count) {
        const char* p = at;
        while (p < end && isBlank(*p)) {
            ++p;
        }
        if (p == end) {
            break;
        }
        if (isTerminator(*p)) {
            // A blank line, passed as next() passes it.
            pos_ = static_cast<std::size_t>(p - data_);
            lineCount_ = lines;
            endSkippedLine(false);
            lines = lineCount_;
            blank = true;
            if (!failure_.empty()) {
                break;
            }
            consumeTerminator();
            at = data_ + pos_;
            if (skipLineFeed_) {
                break;
            }
            continue;
        }
        if (*p == '#') {
            break;
        }
        // The numbers are read from the window itself: none of them can hold a line end, and
        // one that reaches the end of the window may go on beyond it, so the line is left to
        // next(). So is every number from_chars alone does not read as the stream does (a
        // leading '+', an exponent mark without digits, a value out of range): next() and
        // scanNumber settle those.
        double values[3];
        const char* q = p;
        bool read = true;
        for (double& value : values) {
            while (q < end && (*q == ' ' || *q == '\t' || *q == '\v' || *q == '\f')) {
                ++q;
            }
            // Two characters are needed because the test below looks past a '-'.
            if (end - q < 2) {
                read = false;
                break;
            }
            const char c = q[0] == '-' ? q[1] : q[0];
            // from_chars would also accept "inf" and "nan"; asking for a digit or a point first
            // keeps those words out of this path.
            if (!((c >= '0' && c <= '9') || c == '.')) {
                read = false;
                break;
            }
            const auto result = std::from_chars(q, end, value);
            if (result.ec != std::errc() || result.ptr == end || *result.ptr == 'e' ||
                *result.ptr == 'E') {
                read = false;
                break;
            }
            q = result.ptr;
        }
        // Nothing of this line has been counted or appended yet, so next() can read it afresh.
        if (!read) {
            break;
        }
        // Whatever follows the numbers on the line is not read, as the reader has it.
        const char* terminator = q;
        while (terminator < end && !isTerminator(*terminator)) {
            ++terminator;
        }
        // Without a terminator in sight the line may go on in the next chunk, and even a file's
        // last line is left to next() if it has none. A line count near its limit is left too, so
        // that countLine reports it.
        if (terminator == end || lines + 1 >= INT_MAX) {
            break;
        }
        ++lines;
        lastText = p;
        lastEnd = terminator;
        lastNumber = lines;
        lastAfterBlank = blank;
        blank = false;
        row.emplace_back(values[0], values[1], values[2]);
        ++got;
        if (*terminator == '\n') {
            at = terminator + 1;
            continue;
        }
        pos_ = static_cast<std::size_t>(terminator - data_);
        consumeTerminator();
        at = data_ + pos_;
        if (skipLineFeed_) {
            break;
        }
    }
    lineCount_ = lines;
    blankSkipped_ = blank;
    if (!failure_.empty()) {
        return got;
    }
    // at is the start of the first line not taken, even where the loop broke off inside it.
    pos_ = static_cast<std::size_t>(at - data_);
    if (got > 0) {
        while (lastEnd > lastText && isBlank(lastEnd[-1])) {
            --lastEnd;
        }
        line.text = std::string_view(lastText, static_cast<std::size_t>(lastEnd - lastText));
        line.number = lastNumber;
        line.afterBlank = lastAfterBlank;
    }
    return got;
}

// Consumes the rest of the input and gives visit the length of each content line, without outer
// blanks. Lines are measured and not held, so the limit on line length does not apply here. When
// visit returns false the visits end, but with tracing on the reading continues so that the
// remaining skipped lines are still traced.
void LineSource::measureRest(const std::function<bool(std::size_t)>& visit) {
    if (mode_ != Mode::LineStart) {
        return;
    }
    bool visiting = true;
    bool started = lineStarted_;
    bool content = false;
    bool comment = false;
    std::size_t length = 0;
    std::size_t blanks = 0;
    const auto endLine = [&] {
        if (!countLine()) {
            return;
        }
        if (content) {
            visiting = visiting && visit(length);
        } else {
            trace(comment ? "#" : "\"\"");
        }
        started = content = comment = false;
        length = blanks = 0;
    };
    while (failure_.empty() && (visiting || traceEnabled())) {
        if (pos_ == end_) {
            if (eof_ || !refill()) {
                break;
            }
            continue;
        }
        const char c = data_[pos_++];
        if (skipLineFeed_) {
            skipLineFeed_ = false;
            if (c == '\n') {
                continue;
            }
        }
        if (isTerminator(c)) {
            endLine();
            skipLineFeed_ = c == '\r';
            continue;
        }
        started = true;
        if (comment) {
            continue;
        }
        if (!content) {
            if (c == '#') {
                comment = true;
            } else if (!isBlank(c)) {
                content = true;
                length = 1;
            }
            continue;
        }
        if (isBlank(c)) {
            ++blanks;
        } else {
            // Blanks count only once something follows them: "ab  c " gives 2, then 2 + 2 + 1 = 5,
            // and the last blank is never added.
            length += blanks + 1;
            blanks = 0;
        }
    }
    // A last line without a terminator still counts.
    if (failure_.empty() && eof_ && pos_ == end_ && started) {
        endLine();
    }
    lineStarted_ = false;
}
