#pragma once
// A throwaway certificate authority made at run time (EC P-256), whose PEM
// files live in a temporary folder removed with the object. The test web
// service gets its server certificate from it; the client trusts it through
// ZIRMO_CA_FILE.
#include <memory>
#include <string>
#include <vector>

class CaTeste {
public:
    // A new authority with its own key; throws std::runtime_error on failure.
    explicit CaTeste(const std::string& nome = "Zirmo test CA");
    ~CaTeste();
    CaTeste(const CaTeste&) = delete;
    CaTeste& operator=(const CaTeste&) = delete;

    // The authority shared by the whole test run.
    static CaTeste& padrao();

    // The authority's certificate (PEM).
    const std::string& arquivo_ca() const;

    struct Certificado {
        std::string arquivo_cert;  // server certificate (PEM)
        std::string arquivo_chave; // its private key (PEM)
    };
    // A server certificate for the given names (host names or IP addresses;
    // the first is also the common name), signed by this authority.
    Certificado emite(const std::vector<std::string>& nomes);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};
