#include "shell/support/http/trust.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

namespace orvel::http {
namespace detail {
extern const unsigned char kTrustRootsPem[];
extern const std::size_t kTrustRootsPemSize;
}  // namespace detail

std::string_view trust_roots_pem() noexcept {
  return {reinterpret_cast<const char*>(detail::kTrustRootsPem), detail::kTrustRootsPemSize};
}

TrustStore trust_store_from_pem(std::string_view pem) {
  TrustStore store(X509_STORE_new(), &X509_STORE_free);
  if (!store) return nullptr;
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  if (bio == nullptr) return nullptr;
  std::size_t added = 0;
  while (X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
    if (X509_STORE_add_cert(store.get(), cert) == 1) ++added;
    X509_free(cert);
  }
  BIO_free(bio);
  ERR_clear_error();  // the end of the text reads as an error
  if (added == 0) return nullptr;
  // As curl sets its own stores: a certificate of the set is an anchor even when it is not
  // self-signed.
  X509_STORE_set_flags(store.get(), X509_V_FLAG_PARTIAL_CHAIN);
  return store;
}

const TrustStore& built_in_trust_store() {
  // Kept until the process ends: never freed while exit tears OpenSSL down.
  static const auto* store = new TrustStore(trust_store_from_pem(trust_roots_pem()));
  return *store;
}

std::size_t trust_store_size(const TrustStore& store) {
  if (!store) return 0;
  STACK_OF(X509_OBJECT)* objects = X509_STORE_get0_objects(store.get());
  return static_cast<std::size_t>(sk_X509_OBJECT_num(objects));
}

namespace detail {

CURLcode install_trust_store(CURL*, void* ssl_ctx, void* store) {
  // set1: the context takes a reference of its own, so the store outlives every connection.
  SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(ssl_ctx), static_cast<X509_STORE*>(store));
  return CURLE_OK;
}

}  // namespace detail
}  // namespace orvel::http
