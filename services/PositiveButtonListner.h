// The confirming button of a native alert dialog.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/Callback.h"
#include "platform/host/JavaObject.h"
#include "platform/host/JavaProxy.h"

/// A Java "android.content.DialogInterface$OnClickListener". The platform calls `onClick` on
/// its user-interface thread, so `m_callFunc` runs there and must not touch scene objects.
class PositiveButtonListner final : public fc::JavaProxy {
public:
    explicit PositiveButtonListner(fc::Callback callFunc);

    fc::JavaResult Invoke(const std::string& method, const fc::JavaArgs& args) override;
    void onClick(const fc::JavaObject& obj, int32_t value);

private:
    fc::Callback m_callFunc;
};
