// Analytics.
#pragma once

#include "platform/core/Behaviour.h"

class FirebaseManager final : public fc::Behaviour {
public:
    static FirebaseManager* Instance();
    void OnCreated() override;
    void InitializeFirebase();

private:
    static inline FirebaseManager* m_instance = nullptr;
};
