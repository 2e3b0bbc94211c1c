/*
 * Stores and checks passwords as PBKDF2-HMAC-SHA256 hashes written in the text form
 * "prefix$iterations$salt$key". gera_hash_senha draws a random salt, derives the key and formats
 * the four parts. confere_senha parses the stored text with le_hash, derives again with the stored
 * salt and iteration count, and compares the keys. eh_hash_senha only parses. Any OpenSSL failure
 * throws std::runtime_error instead of returning a weak result.
 */
#include "shell/u_senha.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <QByteArray>
#include <QStringList>
#include <stdexcept>

namespace {
constexpr const char* PREFIXO = "pbkdf2-sha256";
constexpr int ITERACOES = 120000;
constexpr int TAM_SAL = 16;
constexpr int TAM_CHAVE = 32;

// Accepts exactly `tamanho` characters, each 0-9 or a-f; uppercase hex is refused, so fromHex
// below only ever sees whole pairs of valid digits.
bool eh_hex_minusculo(const QString& s, int tamanho) {
    if (s.size() != tamanho) return false;
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f'))) return false;
    }
    return true;
}

// Filled by le_hash and only meaningful when it returns true.
struct hash_lido {
    int iteracoes = 0;
    QByteArray sal;
    QByteArray chave;
};

// Splits a stored text into its parts; false when it is not one of ours.
bool le_hash(const QString& armazenado, hash_lido& h) {
    const QStringList partes = armazenado.split('$');
    if (partes.size() != 4 || partes[0] != QLatin1String(PREFIXO)) return false;
    const QString& it = partes[1];
    // One to eight digits with no leading zero, so "0" and "0120000" are refused; eight digits at
    // most keep toInt within int (99999999 < 2^31).
    if (it.isEmpty() || it.size() > 8 || it.startsWith('0')) return false;
    for (const QChar c : it)
        if (c < u'0' || c > u'9') return false;
    h.iteracoes = it.toInt();
    if (h.iteracoes < 1) return false;
    // 16 salt bytes are 32 hex characters, and 32 key bytes are 64.
    if (!eh_hex_minusculo(partes[2], TAM_SAL * 2) || !eh_hex_minusculo(partes[3], TAM_CHAVE * 2)) return false;
    h.sal = QByteArray::fromHex(partes[2].toLatin1());
    h.chave = QByteArray::fromHex(partes[3].toLatin1());
    return h.sal.size() == TAM_SAL && h.chave.size() == TAM_CHAVE;
}

// The iteration count comes from the caller, so a hash stored with a count other than ITERACOES
// still verifies with its own count.
QByteArray deriva(const QString& senha, const QByteArray& sal, int iteracoes) {
    const QByteArray s = senha.toUtf8();
    QByteArray chave(TAM_CHAVE, '\0');
    if (PKCS5_PBKDF2_HMAC(s.constData(), static_cast<int>(s.size()),
                          reinterpret_cast<const unsigned char*>(sal.constData()), static_cast<int>(sal.size()),
                          iteracoes, EVP_sha256(), TAM_CHAVE,
                          reinterpret_cast<unsigned char*>(chave.data())) != 1)
        throw std::runtime_error("Falha ao calcular o resumo da senha");
    return chave;
}
}  // namespace

// A failed RAND_bytes throws instead of hashing with an all-zero salt.
QString gera_hash_senha(const QString& senha) {
    QByteArray sal(TAM_SAL, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(sal.data()), TAM_SAL) != 1)
        throw std::runtime_error("Falha ao gerar o sal da senha");
    const QByteArray chave = deriva(senha, sal, ITERACOES);
    return QStringLiteral("%1$%2$%3$%4")
        .arg(QLatin1String(PREFIXO))
        .arg(ITERACOES)
        .arg(QString::fromLatin1(sal.toHex()))
        .arg(QString::fromLatin1(chave.toHex()));
}

// A stored text that does not parse returns false before any derivation; deriva can still throw.
bool confere_senha(const QString& senha, const QString& armazenado) {
    hash_lido h;
    if (!le_hash(armazenado, h)) return false;
    const QByteArray chave = deriva(senha, h.sal, h.iteracoes);
    // Both buffers hold exactly TAM_CHAVE bytes: deriva builds it that way and le_hash checked the
    // size.
    return CRYPTO_memcmp(chave.constData(), h.chave.constData(), TAM_CHAVE) == 0;
}

bool eh_hash_senha(const QString& armazenado) {
    hash_lido h;
    return le_hash(armazenado, h);
}
