/*
 * Routes a share request by platform: SharePost turns the picture's name into a full path, and on
 * Android SharePostForAndroid passes everything to the plugin in one static call. The returned
 * bool goes back to ShareUI, which logs the button press only when it is true.
 */
#include "services/ShareManager.h"

#include "BuildSettings.h"
#include "platform/core/InstanceAccessor.h"
#include "platform/host/JavaBridge.h"
#include "platform/host/JavaObject.h"
#include "platform/host/PhoneHost.h"
#include "platform/storage/Files.h"

namespace {

// The data folder joined with a file name; an empty name is the folder itself.
std::string DataPath(const std::string& imageName) {
    const std::string dir = fc::DataDir();
    if (imageName.empty()) return dir;
    // The separator is added only when needed: "/data" and "/data/" both give "/data/a.png" for
    // "a.png". An empty folder gives the bare "a.png", since a leading slash would point at the
    // root.
    return dir.empty() || dir.back() == '/' ? dir + imageName : dir + "/" + imageName;
}

}  // namespace

const std::string ShareManager::FACEBOOK_ID = BuildSettings::FACEBOOK_ID;

ShareManager* ShareManager::Instance() {
    return fc::FindOrCreateInstance(m_instance, "ShareManager");
}

void ShareManager::OnCreated() { GetEngine().MarkSurvivesLoads(&Object()); }

bool ShareManager::SharePost(SocialType type, const std::string& message, const std::string& url,
                             const std::string& imageName) {
    switch (fc::PhoneHost::Platform()) {
        case fc::RuntimePlatform::Android:
            return SharePostForAndroid(type, message, url, DataPath(imageName));
        case fc::RuntimePlatform::IPhonePlayer:
            SharePostForIOS(type, message, url, DataPath(imageName));
            return true;
        // Nothing is shared here, yet true is returned, because false stands for a failed plugin
        // call and would make ShareUI::Share skip its report.
        default:
            return true;
    }
}

bool ShareManager::SharePostForAndroid(SocialType type, const std::string& message,
                                       const std::string& url, const std::string& imagePath) {
    fc::JavaObject plugin = fc::JavaObject::New(fc::JavaBridge::SHARE_PLUGIN_CLASS);
    // The network crosses to Java as its number, TWITTER as 1 for instance, so renumbering
    // SocialType changes what the plugin receives.
    const fc::JavaResult result = plugin.CallStatic("CallSharePost", static_cast<int32_t>(type),
                                                    message, url, imagePath, FACEBOOK_ID);
    // Released whether or not the call went through.
    plugin.Dispose();
    return result.ok;
}

void ShareManager::SharePostForIOS(SocialType, const std::string&, const std::string&,
                                   const std::string&) {}
