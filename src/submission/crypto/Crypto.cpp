/*
 * Wraps OpenSSL for key records, key-file reading, PKCS#7 signing, certificate names and error
 * reporting. ReadPKCS12File fills a KEY_RECORD that the caller frees with FreeKeyRecord.
 * SignFilePKCS7 chains provider loading, the key file and the input into a DER signature. Failures
 * go through CryptoError, which uses the program-wide CryptoReporting: SignFilePKCS7 clears its
 * errorFlag first and reads it last to get its result, and with raise on the first failure throws
 * out of the call.
 */
#include "submission/crypto/Crypto.h"

#include "u3/Files.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pkcs12.h>
#include <openssl/pkcs7.h>
#include <openssl/provider.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>

namespace submission {
namespace {

struct BioFree {
    void operator()(BIO* b) const { BIO_free(b); }
};
using BioPtr = std::unique_ptr<BIO, BioFree>;

struct Pkcs12Free {
    void operator()(PKCS12* p) const { PKCS12_free(p); }
};

struct Pkcs7Free {
    void operator()(PKCS7* p) const { PKCS7_free(p); }
};

} // namespace

KEY_RECORD* NewKeyRecord()
{
    return new KEY_RECORD();
}

void FreeKeyRecord(KEY_RECORD* record)
{
    if (!record)
        return;
    // The OpenSSL free functions accept nullptr, so a record that is only partly filled is freed
    // the same way.
    X509_free(record->cert);
    EVP_PKEY_free(record->publicKey);
    EVP_PKEY_free(record->privateKey);
    delete record;
}

bool LoadCryptoProviders()
{
    static std::once_flag once;
    static bool loaded = false;
    std::call_once(once, [] {
        // Loading one provider by hand stops OpenSSL from loading the default
        // one on its own, so both are loaded here.
        // Both stay loaded for the program's life.
        static OSSL_PROVIDER* defaultProvider = OSSL_PROVIDER_load(nullptr, "default");
        static OSSL_PROVIDER* legacyProvider = OSSL_PROVIDER_load(nullptr, "legacy");
        // Only the default provider decides the result; when the legacy one is missing, its queued
        // error is dropped so that it does not appear in later error texts or Crypto.log.
        loaded = defaultProvider != nullptr;
        if (!legacyProvider)
            ERR_clear_error();
    });
    return loaded;
}

KEY_RECORD* ReadPKCS12File(const std::string& fileName, const std::string& password)
{
    LoadCryptoProviders();
    // The caller owns the record even when it comes back empty, and it is freed with
    // FreeKeyRecord.
    KEY_RECORD* record = NewKeyRecord();
    BioPtr in(BIO_new_file(fileName.c_str(), "rb"));
    if (!in)
        return record;
    std::unique_ptr<PKCS12, Pkcs12Free> p12(d2i_PKCS12_bio(in.get(), nullptr));
    if (!p12)
        return record;
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    if (PKCS12_parse(p12.get(), password.c_str(), &key, &cert, nullptr) == 1) {
        record->privateKey = key;
        record->cert = cert;
    } else {
        // On a failed parse anything PKCS12_parse set is freed here, so the record stays without
        // certificate or key.
        EVP_PKEY_free(key);
        X509_free(cert);
    }
    return record;
}

bool SignFilePKCS7(const std::string& keyFile, const std::string& password, const std::string& inFile,
                   const std::string& outFile)
{
    CryptoReporting& settings = CryptoSettings();
    // Cleared first so that only failures of this call decide the result.
    settings.errorFlag = false;
    LoadCryptoProviders();
    // The record is freed on every way out, including an ECryptoError thrown by CryptoError.
    std::unique_ptr<KEY_RECORD, void (*)(KEY_RECORD*)> record(ReadPKCS12File(keyFile, password), FreeKeyRecord);
    if (!record->cert)
        CryptoError("Could not read certificate from " + keyFile);
    BioPtr in(BIO_new_file(inFile.c_str(), "rb"));
    if (!settings.errorFlag) {
        std::unique_ptr<PKCS7, Pkcs7Free> p7(
            in ? PKCS7_sign(record->cert, record->privateKey, nullptr, in.get(), PKCS7_BINARY | PKCS7_NOATTR)
               : nullptr);
        if (!p7) {
            CryptoError("PKCS7 file not generate ");
        } else {
            // Without PKCS7_STREAM the whole input has been read into p7, so the input file is
            // closed before the output is opened.
            in.reset();
            BioPtr out(BIO_new_file(outFile.c_str(), "wb"));
            if (!out)
                CryptoError("Could not write to " + outFile);
            else if (i2d_PKCS7_bio(out.get(), p7.get()) != 1 || BIO_flush(out.get()) != 1)
                // A signature cut short on a full disk must not pass for one.
                CryptoError("Could not write to " + outFile);
        }
    }
    return !settings.errorFlag;
}

std::string GetCertName(bool subject, X509* certificate)
{
    if (!certificate)
        return {};
    X509_NAME* name = subject ? X509_get_subject_name(certificate) : X509_get_issuer_name(certificate);
    if (!name)
        return {};
    // X509_NAME_oneline cuts a longer name to fit the buffer and still ends it with a zero byte.
    char buffer[16384];
    if (!X509_NAME_oneline(name, buffer, sizeof(buffer)))
        return {};
    return buffer;
}

std::string GetOpenSSLErrorText()
{
    BioPtr mem(BIO_new(BIO_s_mem()));
    if (!mem)
        return {};
    // Printing empties OpenSSL's error queue, so a second call right after returns an empty text.
    ERR_print_errors(mem.get());
    char* data = nullptr;
    const long size = BIO_get_mem_data(mem.get(), &data);
    if (size <= 0 || !data)
        return {};
    return std::string(data, static_cast<size_t>(std::min<long>(size, 4096)));
}

CryptoReporting& CryptoSettings()
{
    static CryptoReporting settings;
    return settings;
}

void CryptoError(const std::string& text)
{
    CryptoReporting& settings = CryptoSettings();
    if (settings.callback)
        settings.callback(text);
    if (settings.logToFile) {
        if (FILE* log = std::fopen(u3::LogFilePath("Crypto.log").c_str(), "w")) {
            // This also empties the error queue, so with logging on GetOpenSSLErrorText afterwards
            // finds nothing.
            ERR_print_errors_fp(log);
            std::fclose(log);
        }
    }
    // The flag and text are recorded before any throw, so they hold the failure also when raising
    // is on.
    settings.errorFlag = true;
    settings.lastError = text;
    if (settings.raise)
        throw ECryptoError(text);
}

u3::TDateTime NowUTC()
{
    const std::time_t now = std::time(nullptr);
    std::tm utc {};
    gmtime_r(&now, &utc);
    // tm keeps years counted from 1900 and months from 0, so tm_mon 0 becomes month 1.
    return u3::EncodeDate(utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday) +
        u3::EncodeTime(utc.tm_hour, utc.tm_min, utc.tm_sec, 0);
}

} // namespace submission
