/*
 * Normalizes the interface name, so type checks and recorded calls see dotted form.
 */
#include "platform/host/JavaProxy.h"

#include "platform/host/JavaBridge.h"

namespace fc {

JavaProxy::JavaProxy(const std::string& interfaceName)
    : JavaInstance(JavaBridge::NormalizeClassName(interfaceName)) {}

}  // namespace fc
