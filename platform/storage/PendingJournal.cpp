/*
 * Turns entries into checksummed text lines and back, and keeps them in one append-only file.
 * Append builds its lines in memory, writes them through one descriptor and syncs; Read loads the
 * whole file, cuts it at line feeds and hands each piece to Parse, which rejects a wrong checksum
 * or framing. Nothing is cached between calls: each works from the file as it then stands.
 */
#include "platform/storage/PendingJournal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>
#include <system_error>

#include "platform/text/TextUtil.h"

namespace fc {
namespace {

// A line: eight hex digits of the CRC-32 of the rest, then each field as 'x' and its bytes in
// hex, all separated by one space. Hex keeps any byte (a line feed, U+0000) out of the framing.
uint32_t Crc32(std::string_view text) {
    uint32_t crc = 0xffffffffu;
    for (const unsigned char c : text) {
        crc ^= c;
        // The subtraction gives all ones when the low bit is set and zero otherwise, so the
        // polynomial is applied without a branch.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::string Crc32Text(std::string_view text) {
    // Eight digits and the terminating zero; the padding keeps the width fixed, which Parse relies
    // on.
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08x", Crc32(text));
    return digits;
}

std::string Line(const PendingJournal::Entry& entry) {
    std::string fields;
    for (const std::string& field : entry) {
        // The 'x' keeps an empty field visible: {"A", ""} becomes "x41 x".
        if (!fields.empty()) fields += ' ';
        fields += 'x';
        fields += ToHex(field);
    }
    return Crc32Text(fields) + " " + fields + "\n";
}

std::optional<PendingJournal::Entry> Parse(std::string_view line) {
    // Eight digits, a space and one 'x' are the least that can pass, so an entry without fields
    // does not read back.
    if (line.size() < 10 || line[8] != ' ') return std::nullopt;
    const std::string_view fields = line.substr(9);
    if (Crc32Text(fields) != line.substr(0, 8)) return std::nullopt;
    PendingJournal::Entry entry;
    size_t start = 0;
    // With "x41 x" (5 bytes) start goes 0, 4, 6 and the loop ends. A trailing space leaves start
    // equal to the size, which gives an empty field and a rejected line.
    while (start <= fields.size()) {
        const size_t end = std::min(fields.find(' ', start), fields.size());
        const std::string_view field = fields.substr(start, end - start);
        if (field.empty() || field[0] != 'x') return std::nullopt;
        const auto bytes = ParseHex(field.substr(1));
        if (!bytes) return std::nullopt;
        entry.emplace_back(bytes->begin(), bytes->end());
        start = end + 1;
    }
    return entry;
}

bool WriteAll(int fd, std::string_view bytes) {
    // A write may take only part of the bytes, so the rest is offered again; a result of 0 counts
    // as failure, or this could loop for ever.
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

}  // namespace

bool PendingJournal::Exists() const {
    std::error_code ec;
    return std::filesystem::exists(m_path, ec);
}

bool PendingJournal::Append(const std::vector<Entry>& entries, std::string* error) const {
    // Asked before the open, since O_CREAT would make the answer always true.
    const bool existed = Exists();
    const int fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = std::strerror(errno);
        return false;
    }
    std::string text;
    // A line torn by an earlier crash must not swallow the first one written now.
    struct stat info {};
    if (::fstat(fd, &info) == 0 && info.st_size > 0) {
        char last = '\n';
        if (::pread(fd, &last, 1, info.st_size - 1) == 1 && last != '\n') text += '\n';
    }
    for (const Entry& entry : entries) text += Line(entry);
    bool ok = WriteAll(fd, text) && ::fsync(fd) == 0;
    if (!ok) *error = std::strerror(errno);
    // The close stands first so that the descriptor is released even after a failed write.
    ok = ::close(fd) == 0 && ok;
    if (ok && !existed) {
        // A new file's name is on the disk only once its folder is.
        const std::string dir = std::filesystem::path(m_path).parent_path().string();
        // A bare file name has no parent path; its folder is the current one.
        const int dirFd =
            ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dirFd >= 0) {
            ::fsync(dirFd);
            ::close(dirFd);
        }
    }
    return ok;
}

std::vector<PendingJournal::Entry> PendingJournal::Read(size_t* skipped) const {
    size_t ignored = 0;
    if (!skipped) skipped = &ignored;
    *skipped = 0;
    std::vector<Entry> entries;
    // A missing file leaves the text empty: no entries, none skipped.
    std::ifstream in(m_path, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find('\n', start);
        // The last line without its line feed was cut short.
        if (end == std::string::npos) {
            ++*skipped;
            break;
        }
        const std::string_view line(text.data() + start, end - start);
        // An empty line is neither an entry nor damage.
        if (!line.empty()) {
            if (auto entry = Parse(line)) {
                entries.push_back(std::move(*entry));
            } else {
                ++*skipped;
            }
        }
        start = end + 1;
    }
    return entries;
}

void PendingJournal::Remove() const {
    std::error_code ec;
    // A failed removal is not reported; the entries are then read again next time.
    std::filesystem::remove(m_path, ec);
}

std::vector<PendingJournal::Entry> PendingJournal::ReadSayingSkipped() const {
    size_t skipped = 0;
    std::vector<Entry> entries = Read(&skipped);
    if (skipped > 0)
        std::fprintf(stderr, "frostclimb: %zu damaged lines of %s skipped\n", skipped,
                     Path().c_str());
    return entries;
}

}  // namespace fc
