/*
 * Downloads a run and rewrites the options so that it plays as an ordinary --input replay, which
 * means Prepare has to come before the options are checked. The returned object owns the scratch
 * folder holding the proof, so it must live as long as the run uses those files.
 */
#include "main/Watch.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "main/RunChecks.h"
#include "platform/net/HttpCall.h"
#include "platform/storage/Files.h"

namespace frostclimb {

std::optional<WatchedRun> WatchedRun::Prepare(Options& options) {
    if (!options.inputFile.empty()) {
        Refused("--watch", options.watch, "cannot go with --input");
        return std::nullopt;
    }
    fc::HttpCall call;
    call.url = options.watch;
    call.headers = {"Accept: text/plain"};
    const fc::HttpCall::Reply reply = call.Perform();
    if (reply.error || reply.status != 200) {
        Refused("--watch", options.watch,
                reply.error ? *reply.error : "the board answered " + std::to_string(reply.status));
        return std::nullopt;
    }
    std::error_code ec;
    std::string pattern =
        (std::filesystem::temp_directory_path(ec) / "frostclimb-watch-XXXXXX").string();
    // mkdtemp writes the real name over the six X's in `pattern` itself, so the paths below build
    // on the folder made.
    if (ec || !mkdtemp(pattern.data())) {
        Refused("--watch", options.watch, "no scratch folder could be made");
        return std::nullopt;
    }
    // Owned from here on: if the write below fails, the destructor removes the folder.
    WatchedRun run(pattern);
    const std::string proof = pattern + "/run.txt";
    if (!fc::WriteFileAtomic(proof, reply.body)) {
        Refused("--watch", options.watch, "the run could not be kept in " + pattern);
        return std::nullopt;
    }
    options.inputFile = proof;
    options.offline = true;
    if (options.dataDir.empty()) options.dataDir = pattern + "/data";
    return run;
}

WatchedRun::~WatchedRun() {
    std::error_code ec;
    // A moved-from object has an empty name and removes nothing, so only the last owner deletes
    // the folder.
    if (!m_folder.empty()) std::filesystem::remove_all(m_folder, ec);
}

}  // namespace frostclimb
