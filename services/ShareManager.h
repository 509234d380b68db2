// Sharing a result: one call of the share plugin on the phone platform.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/Behaviour.h"

/// Turns a share request into one "CallSharePost" of the share plugin. Only the Android
/// platform shares; elsewhere a request does nothing. No result comes back. Frame loop only.
class ShareManager final : public fc::Behaviour {
public:
    enum class SocialType : int32_t { FACEBOOK = 0, TWITTER = 1, TUVIK = 2 };

    /// The social network's application identifier, passed with every share (a setting).
    static const std::string FACEBOOK_ID;

    static ShareManager* Instance();
    void OnCreated() override;

    /// Shares `message` and `url` with the picture `imageName` of the application data folder
    /// (an empty name passes the folder itself). False when the plugin call failed.
    bool SharePost(SocialType type, const std::string& message, const std::string& url,
                   const std::string& imageName);
    bool SharePostForAndroid(SocialType type, const std::string& message, const std::string& url,
                             const std::string& imagePath);
    void SharePostForIOS(SocialType type, const std::string& message, const std::string& url,
                         const std::string& imagePath);

private:
    static inline ShareManager* m_instance = nullptr;
};
