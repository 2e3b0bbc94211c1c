/*
 * Builds a self-signed authority at construction and issues server certificates signed by its key,
 * writing each certificate and key as PEM files in the authority's temporary folder. The helpers
 * in the anonymous namespace create keys, fill a certificate skeleton, add X509v3 extensions and
 * write files, and every OpenSSL failure they check becomes a std::runtime_error through falha.
 * emite holds the mutex for the whole issue, so concurrent callers get distinct file numbers.
 */
#include "support/ca_teste.h"

#include <arpa/inet.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <stdexcept>

namespace {

// Deleters so Chave and Cert free their OpenSSL objects when they leave scope, including when
// falha throws.
struct LiberaChave {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct LiberaX509 {
    void operator()(X509* x) const { X509_free(x); }
};
using Chave = std::unique_ptr<EVP_PKEY, LiberaChave>;
using Cert = std::unique_ptr<X509, LiberaX509>;

[[noreturn]] void falha(const std::string& o_que) { throw std::runtime_error("test CA: " + o_que); }

Chave nova_chave() {
    Chave k(EVP_EC_gen("P-256"));
    if (!k) falha("key generation");
    return k;
}

// Extensions that refer to the issuer, such as the authority key identifier, read it from the
// context set here; for the self-signed authority, cert and issuer are the same object.
void poe_extensao(X509* cert, X509* emissor, int nid, const std::string& valor) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, emissor, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, valor.c_str());
    if (ext == nullptr) falha("extension " + valor);
    const int ok = X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
    if (!ok) falha("extension " + valor);
}

// Certificate skeleton: version 3, random serial, valid from an hour ago for
// a week (clock differences never matter to a test run), subject CN.
Cert novo_cert(EVP_PKEY* chave, const std::string& cn) {
    Cert c(X509_new());
    if (!c) falha("X509_new");
    // Value 2 means version 3, as X.509 numbers versions from zero.
    X509_set_version(c.get(), 2);
    unsigned char aleatorio[16];
    if (RAND_bytes(aleatorio, sizeof aleatorio) != 1) falha("serial");
    aleatorio[0] &= 0x7f; // positive serial
    BIGNUM* bn = BN_bin2bn(aleatorio, sizeof aleatorio, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(c.get()));
    BN_free(bn);
    // Offsets are seconds from now: -3600 is one hour back, 7 * 24 * 3600 = 604800 is one week
    // ahead.
    X509_gmtime_adj(X509_getm_notBefore(c.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(c.get()), 7L * 24 * 3600);
    X509_set_pubkey(c.get(), chave);
    X509_NAME* nome = X509_get_subject_name(c.get());
    X509_NAME_add_entry_by_txt(nome, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(cn.c_str()), -1, -1, 0);
    return c;
}

void grava_pem_cert(const std::string& caminho, X509* cert) {
    std::FILE* f = std::fopen(caminho.c_str(), "wb");
    if (f == nullptr) falha("cannot write " + caminho);
    const int ok = PEM_write_X509(f, cert);
    std::fclose(f);
    if (!ok) falha("cannot write " + caminho);
}

void grava_pem_chave(const std::string& caminho, EVP_PKEY* chave) {
    std::FILE* f = std::fopen(caminho.c_str(), "wb");
    if (f == nullptr) falha("cannot write " + caminho);
    const int ok = PEM_write_PrivateKey(f, chave, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(f);
    if (!ok) falha("cannot write " + caminho);
}

bool eh_ip(const std::string& s) {
    unsigned char buf[16];
    return inet_pton(AF_INET, s.c_str(), buf) == 1 || inet_pton(AF_INET6, s.c_str(), buf) == 1;
}

} // namespace

struct CaTeste::Impl {
    std::filesystem::path pasta;
    std::string arquivo_ca;
    Chave chave;
    Cert cert;
    std::mutex mutex;
    int emitidos = 0;
};

CaTeste::CaTeste(const std::string& nome) : d_(std::make_unique<Impl>()) {
    // mkdtemp replaces the trailing XXXXXX in place, which is why the string's own buffer is
    // passed.
    std::string modelo = (std::filesystem::temp_directory_path() / "zirmo_ca_XXXXXX").string();
    if (mkdtemp(modelo.data()) == nullptr) falha("temporary folder");
    d_->pasta = modelo;

    d_->chave = nova_chave();
    d_->cert = novo_cert(d_->chave.get(), nome);
    // Issuer equals subject: the authority signs itself.
    X509_set_issuer_name(d_->cert.get(), X509_get_subject_name(d_->cert.get()));
    poe_extensao(d_->cert.get(), d_->cert.get(), NID_basic_constraints, "critical,CA:TRUE");
    poe_extensao(d_->cert.get(), d_->cert.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    poe_extensao(d_->cert.get(), d_->cert.get(), NID_subject_key_identifier, "hash");
    if (X509_sign(d_->cert.get(), d_->chave.get(), EVP_sha256()) == 0) falha("signing the CA");

    d_->arquivo_ca = (d_->pasta / "ca.pem").string();
    grava_pem_cert(d_->arquivo_ca, d_->cert.get());
}

CaTeste::~CaTeste() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(d_->pasta, ec);
}

CaTeste& CaTeste::padrao() {
    // Created on first call and destroyed at program exit, which removes its folder then.
    static CaTeste ca;
    return ca;
}

const std::string& CaTeste::arquivo_ca() const { return d_->arquivo_ca; }

CaTeste::Certificado CaTeste::emite(const std::vector<std::string>& nomes) {
    if (nomes.empty()) falha("a certificate needs a name");
    std::lock_guard<std::mutex> trava(d_->mutex);

    Chave chave = nova_chave();
    Cert c = novo_cert(chave.get(), nomes.front());
    X509_set_issuer_name(c.get(), X509_get_subject_name(d_->cert.get()));

    std::string san;
    for (const std::string& n : nomes) {
        if (!san.empty()) san += ",";
        san += (eh_ip(n) ? "IP:" : "DNS:") + n;
    }
    poe_extensao(c.get(), d_->cert.get(), NID_basic_constraints, "critical,CA:FALSE");
    poe_extensao(c.get(), d_->cert.get(), NID_key_usage, "critical,digitalSignature");
    poe_extensao(c.get(), d_->cert.get(), NID_ext_key_usage, "serverAuth");
    poe_extensao(c.get(), d_->cert.get(), NID_subject_key_identifier, "hash");
    // keyid:always needs the issuer's subject key identifier, which the constructor added with the
    // hash extension.
    poe_extensao(c.get(), d_->cert.get(), NID_authority_key_identifier, "keyid:always");
    poe_extensao(c.get(), d_->cert.get(), NID_subject_alt_name, san);
    // Signed with the authority's key, not the new one, so clients trusting ca.pem accept it.
    if (X509_sign(c.get(), d_->chave.get(), EVP_sha256()) == 0) falha("signing a certificate");

    // The counter numbers the files servidor_1, servidor_2 and so on, so certificates from one
    // authority never overwrite each other.
    const int n = ++d_->emitidos;
    Certificado r;
    r.arquivo_cert = (d_->pasta / ("servidor_" + std::to_string(n) + ".pem")).string();
    r.arquivo_chave = (d_->pasta / ("servidor_" + std::to_string(n) + ".key")).string();
    grava_pem_cert(r.arquivo_cert, c.get());
    grava_pem_chave(r.arquivo_chave, chave.get());
    return r;
}
