// The built-in trust set: the public root certificates compiled into the program at build
// time. The client checks servers against these roots only, never the system's store.
#pragma once

#include <curl/curl.h>

#include <cstddef>
#include <memory>
#include <string_view>

#include "shell/support/http/trust_roots_count.h"  // generated: kTrustRootCount

struct x509_store_st;  // OpenSSL's X509_STORE

namespace orvel::http {

// A parsed set of roots, shared by every TLS connection that uses it (OpenSSL counts the
// references of a store; connections hold their own).
using TrustStore = std::shared_ptr<x509_store_st>;

// The roots as concatenated PEM text; lives for the whole process.
std::string_view trust_roots_pem() noexcept;

// The built-in roots, parsed once for the process. Any thread.
const TrustStore& built_in_trust_store();
// A store of the certificates in `pem`; null when the text holds none. Any thread.
TrustStore trust_store_from_pem(std::string_view pem);
// Number of certificates in a store.
std::size_t trust_store_size(const TrustStore& store);

namespace detail {
// curl's TLS context hook (CURLOPT_SSL_CTX_FUNCTION): makes the context check peers against the
// store given as its data instead of a store of its own.
CURLcode install_trust_store(CURL* easy, void* ssl_ctx, void* store);
}  // namespace detail

}  // namespace orvel::http
