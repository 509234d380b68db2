// Internal to platform/host: the Java classes the host implements (listed in JavaBridge.h).
#pragma once

#include <map>
#include <string>

#include "platform/host/JavaBridge.h"

namespace fc {

/// The host's classes by dotted name; `JavaBridge` registers them on its first use.
std::map<std::string, JavaClassDef> HostJavaClasses();

}  // namespace fc
