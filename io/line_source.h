// The prepared lines of a ".dat" text, one at a time, from memory or from an open file read in
// chunks, so that a file is never held whole.
#pragma once

#include "kernel/point3.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Lines end at LF, CRLF or a lone CR. Each line is stripped of blanks and tabs at both ends;
// blank lines and lines beginning with "#" are skipped, each traced as the reader always traced
// them. A UTF-8 byte-order mark at the very start is skipped.
class LineSource {
public:
    // Bytes read so far and the file's size; false stops the read as cancelled.
    using Progress = std::function<bool(std::uint64_t done, std::uint64_t total)>;

    // Over text in memory, which must outlive the source.
    explicit LineSource(std::string_view text);
    // Over an open regular file of the given size (as fstat saw it), read from its start in
    // chunks of chunkBytes (at least 4). The descriptor is not closed here. progress, if given,
    // is called after every chunk.
    LineSource(int fd, std::uint64_t size, const Progress* progress,
               std::size_t chunkBytes = kChunkBytes);

    // A kept line: its stripped text, valid until the next call, and its 1-based number.
    struct Line {
        std::string_view text;
        int number = 0;
        // A blank line (not a comment) was passed since the previous kept line: point files
        // end a row of a grid there.
        bool afterBlank = false;
    };
    // The next kept line; false at the end of the input or when it cannot be read on
    // (failure() then says why).
    bool next(Line& line);
    // Up to count kept lines as next() gives them, each appended to row as the point of the
    // three numbers it begins with (as scanNumber reads them, parted by white space within the
    // line); line is the last of them. Stops before a line that is not of that form or does
    // not lie whole in the data read so far, leaving it to next(); only blank lines before it
    // may have been passed. Returns how many lines were read. A grid's point lines are read
    // this way without a second pass over each line to find its end.
    std::size_t nextTriples(std::vector<Point3>& row, std::size_t count, Line& line);

    // True when the input holds no byte at all.
    bool empty();
    // Lines of the input passed so far; all of them once next() has returned false.
    int lineCount() const { return lineCount_; }
    // Why the input could not be read on: the system's reason, a line too long to hold, too
    // many lines, or a cancelled read. Empty otherwise.
    const std::string& failure() const { return failure_; }
    bool cancelled() const { return cancelled_; }

    // An upper bound of the bytes after the last line returned; false when the size cannot be
    // told (a file that reports no size, or has grown since it was opened).
    bool remainingBytes(std::uint64_t& bytes) const;

    // Calls visit with the stripped length of every kept line after the last one returned,
    // without holding them, while visit returns true; blank and comment lines are traced as
    // next() traces them. The lines passed are gone for next().
    void measureRest(const std::function<bool(std::size_t)>& visit);

    // The longest line held for parsing; a longer one fails the read.
    static constexpr std::size_t kMaxLineBytes = std::size_t{256} << 20;
    // The window a file is read through: large enough that the system calls cost nothing
    // beside the parse, small enough to stay in a core's cache while it is parsed, and small
    // beside any grid worth a progress bar.
    static constexpr std::size_t kChunkBytes = std::size_t{256} << 10;

private:
    enum class Mode { LineStart, Comment, Content };

    bool refill();
    bool readMore(char* into, std::size_t room, std::size_t& got);
    std::size_t findTerminator(std::size_t from);
    void consumeTerminator();
    void endSkippedLine(bool comment);
    bool countLine();

    const char* data_ = nullptr;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    bool eof_ = true;
    // The previous line ended with a CR at the end of the data read so far: a LF after it
    // belongs to that line ending.
    bool skipLineFeed_ = false;
    // Bytes of the current line seen (a blank line still counts as a line at the end).
    bool lineStarted_ = false;
    Mode mode_ = Mode::LineStart;
    std::size_t contentStart_ = 0;
    std::size_t scanned_ = 0;
    // The first CR at or after where the last search for one began, or end_ when there is
    // none before end_; when crBound_, only the end of that search, with none before it.
    std::size_t crPos_ = 0;
    bool crKnown_ = false;
    bool crBound_ = false;
    // How far one search for a CR looks ahead.
    std::size_t crLook_ = kCrLookBytes;
    static constexpr std::size_t kCrLookBytes = std::size_t{64} << 10;
    int lineCount_ = 0;
    std::string failure_;
    bool cancelled_ = false;
    bool blankSkipped_ = false;

    // The file, when reading one.
    int fd_ = -1;
    std::uint64_t size_ = 0;
    const Progress* progress_ = nullptr;
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_ = 0;
    // File offset of buffer_[0], and all bytes read.
    std::uint64_t base_ = 0;
    std::uint64_t bytesRead_ = 0;
};
