// A C++ object that implements a Java interface, handed to Java calls as a listener.
#pragma once

#include <string>

#include "platform/host/JavaInstance.h"

namespace fc {

/// Implements the Java interface `interfaceName`
/// ("android.content.DialogInterface$OnClickListener",
/// '/' or '.' separated). Override `Invoke` and answer the interface's methods by name; the
/// platform calls them on whatever thread it chooses (a dialog's listener: the host's
/// user-interface thread) and the call is recorded by the bridge.
class JavaProxy : public JavaInstance {
public:
    explicit JavaProxy(const std::string& interfaceName);
};

}  // namespace fc
