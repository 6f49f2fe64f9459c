// TAbstractHash and descendants (TCrc32Hash, TSha1Hash via THashClass): CRC-32 and SHA-1
// digests behind one interface, as the OEM search hash needs them.
#pragma once

#include "core/Exceptions.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <concepts>
#include <cstdint>
#include <memory>
#include <openssl/types.h>

class QIODevice;

// Message digests behind one interface: CRC-32 computed here, SHA-1 by OpenSSL's EVP layer.
// Failures raise EHashException (core/Exceptions.h) with a message.
//
// C++ constructors cannot reach overrides of derived classes, so each level that makes the
// algorithm concrete (TBaseCrc32Hash, TBaseCryptoApiHash) runs its own Reset and InitHash when
// it is constructed. Instances are not shared between threads.
class TAbstractHash
{
public:
    // UpdateStream reads through one buffer of this size.
    static constexpr qsizetype StreamBlockSize = 65535;

    virtual ~TAbstractHash() = default;
    TAbstractHash(const TAbstractHash &) = delete;
    TAbstractHash &operator=(const TAbstractHash &) = delete;

    virtual void InitHash() = 0;
    virtual void DoneHash() = 0;
    // Feeds bytes; a finished digest is Reset first, so feeding after Digest starts anew.
    virtual void Update(const void *data, qsizetype size);
    // Completes the digest; does nothing when it is complete already.
    virtual void Finish();
    // The digest buffer (DigestSize bytes), finished first if needed. The reference stays valid
    // for the object's life; its contents change with the next Update or Reset.
    virtual const QByteArray &Digest();
    // Lower-case hexadecimal, two digits per byte, high half first.
    virtual QString DigestHex();
    // Clears Finished and zeroes the digest buffer.
    virtual void Reset();

    void UpdateString(QByteArrayView bytes);
    // Two bytes per character, UTF-16 little-endian (the layout of Windows wide strings).
    void UpdateWideString(QStringView text);
    // Feeds the device from its current position until it reports no more data.
    void UpdateStream(QIODevice &stream);
    void UpdateFile(const QString &fileName);

    int DigestSize() const { return m_digestSize; }
    bool Finished() const { return m_finished; }

protected:
    // Throws "Hash lenght is undefined." for a size of 0.
    explicit TAbstractHash(int digestSize);
    quint8 *DigestBuffer() { return reinterpret_cast<quint8 *>(m_digest.data()); }
    const quint8 *DigestBuffer() const
    {
        return reinterpret_cast<const quint8 *>(m_digest.constData());
    }

private:
    int m_digestSize;
    bool m_finished = false;
    QByteArray m_digest;
};

// A digest that is one 32-bit value, kept little-endian in the digest buffer.
class TAbstract32BitHash : public TAbstractHash
{
public:
    virtual quint32 Value32();
    // Most significant byte first: eight lower-case hexadecimal digits.
    QString DigestHex() override;

protected:
    TAbstract32BitHash();
    quint32 Register() const;
    void SetRegister(quint32 value);
};

// CRC-32 state: the register is the digest value itself. After construction the register
// starts at FFFFFFFF (the standard CRC-32); after Reset it starts at 0, because Reset
// re-initialises first and zeroes the digest buffer afterwards. Stored OEM hashes depend on
// this, so it must stay.
class TBaseCrc32Hash : public TAbstract32BitHash
{
public:
    void InitHash() override;
    void DoneHash() override;
    void Finish() override;
    void Reset() override;

protected:
    TBaseCrc32Hash();
};

// Table-driven CRC-32, reflected polynomial EDB88320.
class TCustomCrc32Hash : public TBaseCrc32Hash
{
public:
    TCustomCrc32Hash() = default;
    void Update(const void *data, qsizetype size) override;
};

// A digest computed by OpenSSL's EVP interface; the handle is an initialised EVP context.
// Provider failures raise EHashException with the failing step and OpenSSL's error text.
class TBaseCryptoApiHash : public TAbstractHash
{
public:
    ~TBaseCryptoApiHash() override = default;
    void InitHash() override;
    void DoneHash() override;
    void Update(const void *data, qsizetype size) override;
    void Finish() override;
    void Reset() override;

protected:
    TBaseCryptoApiHash(const EVP_MD *algorithm, int digestSize);
    bool HasHandle() const { return m_active; }

private:
    // Drops the handle of a digest that lost data to a provider error; until Reset it yields
    // no value.
    void Fail();

    struct TContextFree
    {
        void operator()(EVP_MD_CTX *context) const;
    };

    const EVP_MD *m_algorithm;
    // Owned by a member, so a constructor that throws after creating it still frees it.
    std::unique_ptr<EVP_MD_CTX, TContextFree> m_context;
    bool m_active = false;
    bool m_failed = false;
};

class TCustomSha1Hash : public TBaseCryptoApiHash
{
public:
    TCustomSha1Hash();
};

// The class operations: a new instance, one feed, the digest, the instance freed.
template<class Self, class Base> class THashClass : public Base
{
public:
    using Base::Base;

    static QString HexOfString(QByteArrayView bytes)
    {
        Self hash;
        hash.UpdateString(bytes);
        return hash.DigestHex();
    }
    static QString HexOfWideString(QStringView text)
    {
        Self hash;
        hash.UpdateWideString(text);
        return hash.DigestHex();
    }
    static QString HexOfStream(QIODevice &stream)
    {
        Self hash;
        hash.UpdateStream(stream);
        return hash.DigestHex();
    }
    static QString HexOfFile(const QString &fileName)
    {
        Self hash;
        hash.UpdateFile(fileName);
        return hash.DigestHex();
    }

    static quint32
    Value32OfString(QByteArrayView bytes) requires std::derived_from<Base, TAbstract32BitHash>
    {
        Self hash;
        hash.UpdateString(bytes);
        return hash.Value32();
    }
    static quint32
    Value32OfWideString(QStringView text) requires std::derived_from<Base, TAbstract32BitHash>
    {
        Self hash;
        hash.UpdateWideString(text);
        return hash.Value32();
    }
    static quint32
    Value32OfStream(QIODevice &stream) requires std::derived_from<Base, TAbstract32BitHash>
    {
        Self hash;
        hash.UpdateStream(stream);
        return hash.Value32();
    }
    static quint32
    Value32OfFile(const QString &fileName) requires std::derived_from<Base, TAbstract32BitHash>
    {
        Self hash;
        hash.UpdateFile(fileName);
        return hash.Value32();
    }
};

class TCrc32Hash final : public THashClass<TCrc32Hash, TCustomCrc32Hash>
{
};

class TSha1Hash final : public THashClass<TSha1Hash, TCustomSha1Hash>
{
};

// The version of the OpenSSL library the program runs with ("3.0.11"); empty when it cannot be
// loaded. libcrypto is loaded at the first digest (or this call), not at start-up.
QString OpenSslVersion();
