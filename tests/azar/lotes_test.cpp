// Random batches through the SQLite backend's splitter, against SQLite's own reading of where a
// statement ends: every cut is at the end of a statement, and a batch that creates no trigger is
// cut at every one of them.
#include "foundation/data/ado/sqlite.h"

#include <gtest/gtest.h>
#include <random>
#include <sqlite3.h>

namespace {

// Where SQLite ends each statement of `lote`, by sqlite3_complete (its tokenizer's own state
// machine, triggers' bodies included): the ";" that make the text since the previous end complete.
QList<qsizetype> FinesSqlite(const QByteArray& lote) {
    QList<qsizetype> fines;
    qsizetype desde = 0;
    for (qsizetype k = lote.indexOf(';'); k >= 0; k = lote.indexOf(';', k + 1)) {
        if (sqlite3_complete(lote.mid(desde, k - desde + 1).constData())) {
            fines << k;
            desde = k + 1;
        }
    }
    return fines;
}

// The pieces the splitter should give when it cuts at those ends: blank ones left out, the whole
// batch when none is left.
QList<std::pair<qsizetype, qsizetype>> PiezasEsperadas(const QString& lote, const QList<qsizetype>& fines) {
    QList<std::pair<qsizetype, qsizetype>> piezas;
    qsizetype desde = 0;
    auto corta = [&](qsizetype hasta) {
        if (!QStringView(lote).mid(desde, hasta - desde).trimmed().isEmpty()) piezas.append({desde, hasta - desde});
        desde = hasta + 1;
    };
    for (const qsizetype f : fines) corta(f);
    corta(lote.size());
    if (piezas.isEmpty()) piezas.append({0, lote.size()});
    return piezas;
}

void Compara(unsigned semilla, const QList<QByteArray>& trozos, int vueltas) {
    std::mt19937 azar(semilla);
    for (int v = 0; v < vueltas; ++v) {
        QByteArray lote;
        const int n = 1 + int(azar() % 12);
        for (int i = 0; i < n; ++i) lote += trozos[azar() % trozos.size()];
        const QString texto = QString::fromLatin1(lote);  // ASCII: positions are bytes
        QList<std::pair<qsizetype, qsizetype>> hechas;
        for (const ado::TramoLote& t : ado::TramosLote(texto)) hechas.append({t.desde, t.largo});
        const auto esperadas = PiezasEsperadas(texto, FinesSqlite(lote));
        SCOPED_TRACE(lote.toStdString());
        // A batch that creates a trigger may go whole: SQLite then reads its statements one by one.
        if (lote.toLower().contains("trigger") && hechas == QList<std::pair<qsizetype, qsizetype>>{{0, texto.size()}})
            continue;
        ASSERT_EQ(hechas, esperadas);
    }
}

const QList<QByteArray> kTrozos = {
    "SELECT 1",
    "INSERT INTO t VALUES ('a;b')",
    "UPDATE t SET a = 1",
    "'",
    "''",
    "\"",
    "[",
    "'x;y'",
    "\"x;y\"",
    "[x;y]",
    "-- c;\n",
    "--",
    "/*",
    "*/",
    "/* ; */",
    ";",
    " ",
    "\n",
    "\t",
    "x",
    "END",
    "END;",
    "BEGIN",
    "CREATE",
    "TEMP",
    "TRIGGER",
    "CASE WHEN 1 THEN 2 END",
    "EXPLAIN ",
    "CREATE TRIGGER tr AFTER INSERT ON t BEGIN DELETE FROM u; END;",
    "CREATE TEMP TRIGGER tr AFTER INSERT ON t BEGIN DELETE FROM u; END;",
    // comments where SQLite reads blanks, between the words and in the body
    "CREATE /* c */ TRIGGER tr AFTER INSERT ON t BEGIN INSERT INTO u VALUES ('x;'); DELETE FROM v; END;",
    "CREATE/**/TEMPORARY/* ; */TRIGGER tr AFTER INSERT ON t BEGIN DELETE FROM u; /* ; */ END /* ; */;",
    "CREATE -- c;\nTEMP -- c\nTRIGGER tr BEFORE DELETE ON t BEGIN SELECT 1; -- END;\nEND;",
    "create /* c */ temp trigger",
};

}  // namespace

TEST(Azar, LotesComoLosLeeSqlite) { Compara(31, kTrozos, 20000); }

// SQLite's names between backticks hold ";" and quotes as any quoted name does.
TEST(Azar, LotesConComillasInvertidas) {
    QList<QByteArray> trozos = kTrozos;
    trozos << "`"
           << "`a;b`"
           << "`it's`"
           << "``"
           << "SELECT `x;\"y` FROM `t;u`"
           << "CREATE TRIGGER `t;r` AFTER INSERT ON `t` BEGIN DELETE FROM `u;v`; END;";
    Compara(32, trozos, 20000);
}

// What SQLite reads between CREATE and TRIGGER, and names and bodies that hold ";" or END.
TEST(Azar, LotesConDisparadoresRebuscados) {
    QList<QByteArray> trozos = kTrozos;
    trozos << "TEMPORARY"
           << "TEMP "
           << "\f"
           << "\v"
           << "$"
           << "_"
           << "DROP TRIGGER tr;"
           << "SELECT trigger FROM t;"
           << "CREATE TEMP TEMPORARY TRIGGER tr AFTER INSERT ON t BEGIN SELECT 1; DELETE FROM u; END;"
           << "CREATE /*c*/ TEMP /*c*/ TRIGGER /*c*/ IF /*c*/ NOT -- c\n EXISTS \"a;END\" AFTER INSERT ON t BEGIN "
              "SELECT CASE WHEN 1 THEN 'END;' END; DELETE FROM u; END;"
           << "CREATE TRIGGER [END;x] AFTER INSERT ON t BEGIN SELECT CASE 1 WHEN 1 THEN 2 END; END;"
           << "CREATE TRIGGER tr AFTER INSERT ON t BEGIN DELETE FROM u;";
    Compara(33, trozos, 20000);
}
