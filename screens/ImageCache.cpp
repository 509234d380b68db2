/*
 * Turns a picture's address into a cache file name and loads the picture from that file or from
 * its own address. ImageLoad::Start takes the source from Find and sends one request either way,
 * as a cached file is fetched through its file address. Repeated IsDone calls then carry the load
 * from request to decode job to picture, and the job gets a path to write only when the body did
 * not come from the cache.
 */
#include "screens/ImageCache.h"

#include <filesystem>

#include "gameplay/Config.h"
#include "platform/core/Engine.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpRequest.h"
#include "platform/render/PictureJobs.h"
#include "platform/storage/Files.h"
#include "platform/text/TextUtil.h"

std::optional<std::string> ImageCache::FileName(const std::string& remote) {
    // "a/b.png" gives "b.png"; an address ending in "/" leaves an empty name, refused below.
    const size_t slash = remote.rfind('/');
    std::string name = slash == std::string::npos ? remote : remote.substr(slash + 1);
    if (name.empty() || name == "." || name == ".." || name.size() > 255) return std::nullopt;
    for (unsigned char c : name)
        if (c == '\\' || c < 0x20 || c == 0x7f) return std::nullopt;
    return name;
}

ImageCache::Source ImageCache::Find(const std::string& folder, const std::string& remote) {
    Source s;
    s.address = remote;
    const std::optional<std::string> name = FileName(remote);
    // The empty filePath returned here later tells IsDone not to store the picture.
    if (!name) return s;
    s.filePath = fc::DataDir() + folder + *name;
    if (fc::FileExists(s.filePath)) {
        s.address = fc::FileUrl(s.filePath);
        s.fromCache = true;
    }
    return s;
}

std::vector<std::string> ImageCache::FileRoots() {
    std::vector<std::string> roots{fc::DataDir() + OURGAMES_FOLDER,
                                   fc::DataDir() + GAMEBANNER_FOLDER};
    const std::string& base = Config::SERVER_ADDRESS;
    if (base.rfind("file://", 0) == 0) {
        // The address back to a path: "file://" off, percent escapes undone.
        std::string path;
        // "%20" becomes one space: i += 2 and the loop's own step pass its three characters. A "%"
        // without a readable hex pair is kept as it stands.
        for (size_t i = 7; i < base.size(); ++i) {
            if (base[i] == '%' && i + 2 < base.size()) {
                if (const std::optional<uint8_t> byte = fc::ParseHexByte(base.substr(i + 1, 2))) {
                    path += static_cast<char>(*byte);
                    i += 2;
                    continue;
                }
            }
            path += base[i];
        }
        roots.push_back(path);
    }
    return roots;
}

namespace {
int64_t LogicFrame() {
    const fc::Engine* engine = fc::Engine::Current();
    return engine ? engine->GetTime().frameCount : 0;
}
}  // namespace

std::shared_ptr<ImageLoad> ImageLoad::Start(const std::string& folder, const std::string& remote) {
    auto load = std::make_shared<ImageLoad>();
    load->m_source = ImageCache::Find(folder, remote);
    load->m_request = fc::HttpClient::Shared().Get(load->m_source.address);
    return load;
}

bool ImageLoad::IsDone() {
    if (m_done) return true;
    if (!m_job) {
        if (!m_request->IsDone()) return false;
        // A failed request ends the load at once, without the frame delay, and leaves m_picture
        // empty.
        if (m_request->Error()) return m_done = true;
        const bool store = !m_source.fromCache && !m_source.filePath.empty();
        if (store) {
            const std::string folder =
                std::filesystem::path(m_source.filePath).parent_path().string();
            if (!fc::DirectoryExists(folder)) fc::CreateDirectory(folder);
        }
        m_job =
            fc::PictureJobs::Decode(m_request->Text(), store ? m_source.filePath : std::string());
        // With m_job set, later calls skip this block, so the released request is not touched
        // again.
        m_request.reset();
        // Counted from the call that finds the body: found in frame 100, done from frame 106.
        m_doneFrame = LogicFrame() + FRAMES_TO_DECODE;
    }
    if (LogicFrame() < m_doneFrame) return false;
    m_job->Wait();
    m_picture = m_job->Picture();
    return m_done = true;
}
