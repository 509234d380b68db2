// Throwaway TLS certificates for a test server, made at run time.
#pragma once

#include <optional>
#include <string>

namespace fc::test {

/// PEM files: a certificate authority of its own, and a server certificate (with its key) that
/// it signed for IP 127.0.0.1 and DNS localhost. Nothing outside the test trusts them.
struct TestCertificates {
    std::string caFile;
    std::string certificateFile;
    std::string keyFile;
};

/// Writes the three files into `folder`; nullopt when OpenSSL fails.
std::optional<TestCertificates> MakeTestCertificates(const std::string& folder);

}  // namespace fc::test
