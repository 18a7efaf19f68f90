#pragma once
// Bounded byte buffer kept by the picture module while it cleans the URL cache, and the
// cleaning itself.
#include <QList>
#include <QString>
#include <QUrl>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class QNetworkDiskCache;

class ClsBorraCache {
public:
    ClsBorraCache() = default;
    ~ClsBorraCache() { LiberarMemoria(); }

    // The buffer's start, null when none is held.
    const std::byte* Handle() const { return buffer_.empty() ? nullptr : buffer_.data(); }
    int32_t Tamano() const { return static_cast<int32_t>(buffer_.size()); }
    // Frees any held buffer, then holds lCount zero bytes (none when lCount <= 0).
    void Allocate(int32_t lCount);
    // Copies lLength bytes from the buffer's start into `destino`; nothing when the length
    // does not fit both sides.
    void LeerDe(std::span<std::byte> destino, int32_t lLength) const;
    // The reverse copy, under the same check.
    void EscribirA(std::span<const std::byte> origen, int32_t lLength);
    // The zero-terminated text starting at `desplazamiento`, looked for within lMax bytes and
    // the buffer; "" when no terminator lies in that range.
    QString ExtraerUrlCache(int32_t desplazamiento, int32_t lMax) const;
    void LiberarMemoria() {
        buffer_.clear();
        buffer_.shrink_to_fit();
    }

private:
    std::vector<std::byte> buffer_;
};

// Addresses of the entries held in a disk cache (a snapshot).
QList<QUrl> DireccionesCache(QNetworkDiskCache& cache);
// Whether the cache folder `carpeta` holds any file DireccionesCache would read; looked at
// without making the cache.
bool CacheConArchivos(const QString& carpeta);
// Deletes every entry whose address contains `sitio`, ignoring case. Returns how many.
int BorraCacheDeSitio(QNetworkDiskCache& cache, const QString& sitio);
