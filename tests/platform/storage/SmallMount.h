// A tiny file system of a test's own (tmpfs), to fill up or make read-only. Needs root.
#pragma once

#include <string>

#include <sys/mount.h>

#include "tests/support/TempDir.h"

namespace fc::test {

class SmallMount final {
public:
    explicit SmallMount(const std::string& size = "200k") {
        m_mounted = !m_dir.Path().empty() &&
                    ::mount("tmpfs", m_dir.Path().c_str(), "tmpfs", 0,
                            ("size=" + size + ",mode=0755").c_str()) == 0;
    }
    ~SmallMount() {
        if (m_mounted) ::umount2(m_dir.Path().c_str(), MNT_DETACH);
    }
    SmallMount(const SmallMount&) = delete;
    SmallMount& operator=(const SmallMount&) = delete;

    /// False when it could not be mounted (not root, no mount rights): skip the test.
    bool Ok() const { return m_mounted; }
    const std::string& Path() const { return m_dir.Path(); }

    /// Makes it read-only, as a read-only mount of the data folder would be.
    bool MakeReadOnly() {
        return ::mount(nullptr, m_dir.Path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY,
                       nullptr) == 0;
    }

private:
    TempDir m_dir{"mount"};
    bool m_mounted = false;
};

}  // namespace fc::test
