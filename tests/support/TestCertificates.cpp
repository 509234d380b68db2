/*
 * Builds a throwaway certificate authority and a server certificate signed by it with OpenSSL, and
 * writes them as PEM files. MakeTestCertificates makes both keys first, then the authority,
 * because the server certificate takes its issuer name, key identifier and signature from it;
 * WritePem then stores the results. Key and Certificate own their OpenSSL objects, so every early
 * return frees what was made. The authority's private key is not among the files, so nothing more
 * can be signed with it after the call.
 */
#include "tests/support/TestCertificates.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <filesystem>
#include <memory>

namespace fc::test {

namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Certificate = std::unique_ptr<X509, decltype(&X509_free)>;

// The context gives the value parser both certificates, which "hash" and "keyid:always" need to
// work out key identifiers.
bool AddExtension(X509* certificate, X509* issuer, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (extension == nullptr) {
        return false;
    }
    // X509_add_ext stores a copy, so the extension is freed here whether or not it was added.
    const bool added = X509_add_ext(certificate, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return added;
}

// Signed by `issuerKey`; `issuer` null makes it self-signed.
Certificate MakeCertificate(EVP_PKEY* key, const char* commonName, long serial, X509* issuer,
                            EVP_PKEY* issuerKey, bool authority) {
    Certificate certificate(X509_new(), X509_free);
    if (!certificate) {
        return certificate;
    }
    X509* c = certificate.get();
    // Version numbers are stored from zero: 2 means X.509 v3, the version that allows extensions.
    X509_set_version(c, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(c), serial);
    // Starting an hour back tolerates clocks that differ a little.
    X509_gmtime_adj(X509_getm_notBefore(c), -3600);
    X509_gmtime_adj(X509_getm_notAfter(c), 24 * 3600);
    X509_set_pubkey(c, key);
    X509_NAME* name = X509_get_subject_name(c);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    X509_set_issuer_name(c, issuer != nullptr ? X509_get_subject_name(issuer) : name);
    X509* signer = issuer != nullptr ? issuer : c;
    // These come after X509_set_pubkey because the subject key identifier is a hash of the public
    // key. The server's authority key identifier is in turn copied from the authority's subject
    // key identifier.
    const bool extended =
        authority ? AddExtension(c, signer, NID_basic_constraints, "critical,CA:TRUE") &&
                        AddExtension(c, signer, NID_key_usage, "critical,keyCertSign,cRLSign") &&
                        AddExtension(c, signer, NID_subject_key_identifier, "hash")
                  : AddExtension(c, signer, NID_basic_constraints, "critical,CA:FALSE") &&
                        AddExtension(c, signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost") &&
                        AddExtension(c, signer, NID_ext_key_usage, "serverAuth") &&
                        AddExtension(c, signer, NID_authority_key_identifier, "keyid:always");
    // Signing comes last, as the signature covers every field set above.
    if (!extended || X509_sign(c, issuerKey, EVP_sha256()) == 0) {
        certificate.reset();
    }
    return certificate;
}

template <typename Write>
bool WritePem(const std::string& path, Write write) {
    FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) {
        return false;
    }
    const bool written = write(file) == 1;
    // fclose comes first in the expression so that the file is closed even after a failed write;
    // it also reports errors from the final flush.
    return std::fclose(file) == 0 && written;
}

}  // namespace

std::optional<TestCertificates> MakeTestCertificates(const std::string& folder) {
    // P-256 keys: made in microseconds, unlike RSA.
    Key caKey(EVP_EC_gen("P-256"), EVP_PKEY_free);
    Key serverKey(EVP_EC_gen("P-256"), EVP_PKEY_free);
    if (!caKey || !serverKey) {
        return std::nullopt;
    }
    Certificate ca = MakeCertificate(caKey.get(), "Frostclimb test CA", 1, nullptr, caKey.get(), true);
    if (!ca) {
        return std::nullopt;
    }
    Certificate server =
        MakeCertificate(serverKey.get(), "localhost", 2, ca.get(), caKey.get(), false);
    if (!server) {
        return std::nullopt;
    }
    const std::filesystem::path base(folder);
    TestCertificates files{(base / "ca.pem").string(), (base / "server.pem").string(),
                           (base / "server.key").string()};
    const bool ok =
        WritePem(files.caFile, [&](FILE* f) { return PEM_write_X509(f, ca.get()); }) &&
        WritePem(files.certificateFile, [&](FILE* f) { return PEM_write_X509(f, server.get()); }) &&
        WritePem(files.keyFile, [&](FILE* f) {
            // No cipher is given, so the key is stored unencrypted and loads without a passphrase.
            return PEM_write_PrivateKey(f, serverKey.get(), nullptr, nullptr, 0, nullptr, nullptr);
        });
    if (!ok) {
        return std::nullopt;
    }
    return files;
}

}  // namespace fc::test
