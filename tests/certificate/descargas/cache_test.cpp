// The URL-cache cleaner and its byte buffer.
#include "certificate/ClsBorraCache.h"
#include "certificate/ModDescargaIMG.h"
#include "entorno_red.h"

#include <QNetworkCacheMetaData>
#include <QNetworkDiskCache>

#include <array>
#include <cstring>

namespace {
void Guarda(QNetworkDiskCache& cache, const QUrl& url) {
    QNetworkCacheMetaData md;
    md.setUrl(url);
    md.setSaveToDisk(true);
    md.setExpirationDate(QDateTime::currentDateTimeUtc().addDays(1));
    QIODevice* d = cache.prepare(md);
    ASSERT_NE(d, nullptr);
    d->write("contenido");
    cache.insert(d);
}
}  // namespace

TEST(BorraCache, BorraLasEntradasQueContienenElSitio) {
    QTemporaryDir t;
    // Whether there is anything to clean is seen without the cache: a missing folder, then the
    // empty layout the cache makes, hold nothing.
    EXPECT_FALSE(CacheConArchivos(t.filePath(QStringLiteral("no-hay"))));
    QNetworkDiskCache cache;
    cache.setCacheDirectory(t.path());
    EXPECT_FALSE(CacheConArchivos(t.path()));
    EXPECT_EQ(BorraCacheDeSitio(cache, QStringLiteral("http://www.sitio.example")), 0);  // empty cache

    struct Caso {
        const char* url;
        bool borrada;
    };
    const QList<Caso> casos = {
        {"http://WWW.SITIO.example/a", true},
        {"http://www.sitio.example/imgpublicidad/x/lista.txt", true},
        {"http://otro.example/b", false},
        {"http://otro.example/?r=http://www.sitio.example", true},  // the address is contained
        {"https://www.sitio.example/c", false},                     // another scheme is another address
    };
    for (const Caso& c : casos) Guarda(cache, QUrl(QString::fromUtf8(c.url)));
    EXPECT_EQ(DireccionesCache(cache).size(), casos.size());
    EXPECT_TRUE(CacheConArchivos(t.path()));
    EXPECT_EQ(BorraCacheDeSitio(cache, QStringLiteral("http://www.sitio.example")), 3);
    for (const Caso& c : casos)
        EXPECT_EQ(cache.metaData(QUrl(QString::fromUtf8(c.url))).isValid(), !c.borrada) << c.url;
}

TEST(BorraCache, MilesDeEntradasEnUnaLlamada) {
    QTemporaryDir t;
    QNetworkDiskCache cache;
    cache.setCacheDirectory(t.path());
    for (int i = 0; i < 2000; ++i) Guarda(cache, QUrl(QStringLiteral("http://sitio.example/p%1").arg(i)));
    Guarda(cache, QUrl(QStringLiteral("http://otro.example/q")));
    EXPECT_EQ(BorraCacheDeSitio(cache, QStringLiteral("http://SITIO.example")), 2000);
    EXPECT_EQ(DireccionesCache(cache).size(), 1);
}

// The start cleans the site's entries left by an earlier run, though the check before it looks
// at the folder without the cache. No fixture: it would make the shared cache.
TEST(BorrarCacheWeb, LimpiaLoQueDejoUnaCorridaAnterior) {
    QTemporaryDir t;
    pruebas::Restaura carpeta{plataforma::FijaCarpetaCacheRed}, sitio{plataforma::FijaSitioWeb};
    plataforma::FijaCarpetaCacheRed(t.path());
    plataforma::FijaSitioWeb(QStringLiteral("http://www.sitio.example"));
    const QUrl delSitio(QStringLiteral("http://www.sitio.example/imgpublicidad/lista.txt"));
    const QUrl otro(QStringLiteral("http://otro.example/b"));
    {
        QNetworkDiskCache anterior;
        anterior.setCacheDirectory(t.path());
        Guarda(anterior, delSitio);
        Guarda(anterior, otro);
    }
    ModDescargaIMG().BorrarCacheWeb();
    EXPECT_EQ(plataforma::CarpetaCacheRed(), plataforma::CacheRed().cacheDirectory());
    QNetworkDiskCache despues;
    despues.setCacheDirectory(t.path());
    EXPECT_FALSE(despues.metaData(delSitio).isValid());
    EXPECT_TRUE(despues.metaData(otro).isValid());
}

// With nothing cached the folder is found without the cache, and cleaning makes neither the
// cache nor the manager: the cache would lay out its subfolders.
TEST(BorrarCacheWeb, CarpetaVaciaNoCreaLaCache) {
    QTemporaryDir t;
    pruebas::Restaura carpeta{plataforma::FijaCarpetaCacheRed}, sitio{plataforma::FijaSitioWeb};
    plataforma::FijaCarpetaCacheRed(t.path());
    plataforma::FijaSitioWeb(QStringLiteral("http://www.sitio.example"));
    EXPECT_EQ(plataforma::CarpetaCacheRed(), t.path());
    ModDescargaIMG().BorrarCacheWeb();
    EXPECT_TRUE(QDir(t.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System));
    EXPECT_EQ(plataforma::CarpetaCacheRed(), t.path());
}

TEST(ClsBorraCache, BufferAcotado) {
    ClsBorraCache b;
    EXPECT_EQ(b.Handle(), nullptr);
    b.Allocate(16);
    ASSERT_NE(b.Handle(), nullptr);
    const char texto[] =
        "abcde\0xyz\0"
        "123456";  // 16 bytes used
    b.EscribirA(std::as_bytes(std::span(texto, 16)), 16);
    EXPECT_EQ(b.ExtraerUrlCache(0, 10), QStringLiteral("abcde"));
    EXPECT_EQ(b.ExtraerUrlCache(6, 3), QString());     // no terminator within the limit
    EXPECT_EQ(b.ExtraerUrlCache(10, 100), QString());  // none before the buffer's end
    EXPECT_EQ(b.ExtraerUrlCache(6, 4), QStringLiteral("xyz"));
    EXPECT_EQ(b.ExtraerUrlCache(40, 4), QString());

    std::array<std::byte, 8> destino{};
    destino.fill(std::byte{0x55});
    b.LeerDe(destino, 9);  // longer than the destination: nothing copied
    for (std::byte x : destino) EXPECT_EQ(x, std::byte{0x55});
    b.LeerDe(destino, 3);
    EXPECT_EQ(std::memcmp(destino.data(), "abc", 3), 0);
    std::array<std::byte, 32> grande{};
    b.EscribirA(grande, 32);  // longer than the buffer: nothing copied
    EXPECT_EQ(b.ExtraerUrlCache(0, 10), QStringLiteral("abcde"));

    b.Allocate(4);  // the old contents are gone
    EXPECT_EQ(b.Tamano(), 4);
    EXPECT_EQ(b.ExtraerUrlCache(0, 4), QString());  // all zero: empty text
    b.Allocate(0);
    EXPECT_EQ(b.Handle(), nullptr);
}
