/*
 * Loads pictures through a cache on disk. ImageLoad::Start lets Find choose between the cached
 * file and the remote address, and requests either one through the same client. IsDone is then
 * polled until the request ends; it keeps the picture and stores a downloaded one, so that a later
 * Find meets the file.
 */
#include "screens/ImageCache.h"

#include <filesystem>
#include <functional>
#include <system_error>

#include "platform/net/HttpClient.h"
#include "platform/net/HttpRequest.h"
#include "platform/storage/Files.h"

std::optional<std::string> ImageCache::FileName(const std::string& remote) {
    // "a/b/c.png" gives "c.png", so addresses that differ only before the last slash share one
    // cache file.
    const size_t slash = remote.rfind('/');
    std::string name = slash == std::string::npos ? remote : remote.substr(slash + 1);
    if (name.empty() || name == "." || name == ".." || name.size() > 255) return std::nullopt;
    // Unsigned, because bytes of non-ASCII names are 0x80 and above; as negative signed values
    // they would fail the test against 0x20.
    for (unsigned char c : name)
        if (c == '\\' || c < 0x20 || c == 0x7f) return std::nullopt;
    return name;
}

std::string ImageCache::LocalAddress(const std::string& path) {
    static const char* HEX = "0123456789ABCDEF";
    std::string out = "file://";
    for (unsigned char c : path) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '/' || c == '-' || c == '.' || c == '_' ||
                           c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            // The high half comes first: a space (0x20) becomes "%20", and a "%" in the name
            // becomes "%25", so it is not read as an escape.
            out += '%';
            out += HEX[c >> 4];
            out += HEX[c & 15];
        }
    }
    return out;
}

ImageCache::Source ImageCache::Find(const std::string& folder, const std::string& remote) {
    Source s;
    s.address = remote;
    const std::optional<std::string> name = FileName(remote);
    // The empty filePath returned here also tells IsDone not to store the picture.
    if (!name) return s;
    // The folder constants bring their slashes on both sides, so the parts are joined as they are.
    s.filePath = fc::DataDir() + folder + *name;
    if (fc::FileExists(s.filePath)) {
        s.address = LocalAddress(s.filePath);
        s.fromCache = true;
    }
    return s;
}

bool ImageCache::Store(const std::string& filePath, const fc::Picture& picture) {
    const std::string folder = std::filesystem::path(filePath).parent_path().string();
    if (!fc::DirectoryExists(folder) && !fc::CreateDirectory(folder)) return false;
    const std::optional<std::string> png = picture.EncodePng();
    if (!png) return false;
    // The atomic write's temporary file is named after its target and would pass the file
    // system's 255-byte limit for long names; a short one, renamed into place, never does.
    const std::string temp =
        folder + "/.part-" + std::to_string(std::hash<std::string>{}(filePath));
    if (!fc::WriteFileAtomic(temp, *png)) return false;
    std::error_code ec;
    std::filesystem::rename(temp, filePath, ec);
    if (!ec) return true;
    // A failed rename must not leave the part file behind. The removal's own error is ignored,
    // since the result is false either way.
    std::filesystem::remove(temp, ec);
    return false;
}

std::shared_ptr<ImageLoad> ImageLoad::Start(const std::string& folder, const std::string& remote) {
    auto load = std::make_shared<ImageLoad>();
    load->m_source = ImageCache::Find(folder, remote);
    load->m_request = fc::HttpClient::Shared().Get(load->m_source.address);
    return load;
}

bool ImageLoad::IsDone() {
    if (m_done) return true;
    if (!m_request->IsDone()) return false;
    // Set before the error test, so a failed load also ends the wait, with m_picture left empty.
    m_done = true;
    if (m_request->Error()) return true;
    m_picture = m_request->Picture();
    // The result of Store is ignored: the picture is already in memory, and without the file the
    // next load goes to the remote address again.
    if (m_picture && !m_source.fromCache && !m_source.filePath.empty())
        ImageCache::Store(m_source.filePath, *m_picture);
    return true;
}
