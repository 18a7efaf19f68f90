// Reading the services' answers: the leaves with their paths, and hostile answers refused
// with bounded memory.
#include "certificate/wsfe/soap.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// Peak resident memory (kB) since the last ReiniciaPico; -1 when the system cannot tell.
bool ReiniciaPico() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

qint64 CampoKb(const QByteArray& nombre) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& linea : f.readAll().split('\n'))
        if (linea.startsWith(nombre + ':'))
            return linea.mid(nombre.size() + 1).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

QByteArray Repite(const QByteArray& trozo, qsizetype veces) { return trozo.repeated(veces); }

}  // namespace

TEST(LectorXml, HojasConRutaYPadre) {
    const QByteArray xml =
        "<s:Envelope xmlns:s=\"urn:s\"><s:Body><R>x<Errors><Err><Code>1</Code><Msg>uno</Msg></Err>"
        "<Err><Code>2</Code><Msg>dos &amp; "
        "tres</Msg></Err></Errors>y<CbteNro>5</CbteNro><Vacio/></R></s:Body></s:Envelope>";
    const auto hojas = wsfe::LeeHojas(xml);
    ASSERT_TRUE(hojas);
    const QStringList rutas{"Envelope/Body/R/Errors/Err/Code", "Envelope/Body/R/Errors/Err/Msg",
                            "Envelope/Body/R/Errors/Err/Code", "Envelope/Body/R/Errors/Err/Msg",
                            "Envelope/Body/R/CbteNro",         "Envelope/Body/R/Vacio"};
    const QStringList textos{"1", "uno", "2", "dos & tres", "5", ""};
    ASSERT_EQ(hojas->size(), rutas.size());
    for (int i = 0; i < rutas.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(hojas->at(i).ruta, rutas[i]);
        EXPECT_EQ(hojas->at(i).texto, textos[i]);
    }
    // Leaves of one Err share their parent; the two Err differ.
    EXPECT_EQ(hojas->at(0).padre, hojas->at(1).padre);
    EXPECT_NE(hojas->at(1).padre, hojas->at(2).padre);
    EXPECT_EQ(hojas->at(4).padre, hojas->at(5).padre);

    // At the depth limit it still reads; one level more is refused with its reason.
    const int n = wsfe::kProfundidadMaximaXml;
    EXPECT_TRUE(wsfe::LeeHojas(Repite("<a>", n - 1) + "<b>t</b>" + Repite("</a>", n - 1)));
    QString error;
    EXPECT_FALSE(wsfe::LeeHojas(Repite("<a>", n) + "<b>t</b>" + Repite("</a>", n), &error));
    EXPECT_TRUE(error.contains(QString::number(n))) << error.toStdString();
    // The same for the count of elements: the limit itself reads, one more does not.
    const int m = wsfe::kElementosMaximosXml;
    const auto justas = wsfe::LeeHojas("<r>" + Repite("<e/>", m - 1) + "</r>");
    ASSERT_TRUE(justas);
    EXPECT_EQ(justas->size(), m - 1);
    EXPECT_FALSE(wsfe::LeeHojas("<r>" + Repite("<e/>", m) + "</r>", &error));
    EXPECT_TRUE(error.contains(QString::number(m))) << error.toStdString();
    for (const QByteArray& malo : {QByteArray(), QByteArray("texto"), QByteArray("<a><b></a>")}) {
        EXPECT_FALSE(wsfe::LeeHojas(malo));
    }
}

// A leaf is found by whole trailing path components only; the first one found counts.
TEST(LectorXml, HojaPorElFinalDeSuRutaYTextoDeLaFalla) {
    const struct {
        const char* xml;
        const char* final;
        bool hallada;
        const char* texto;
    } hojas[] = {
        {"<a><Fault><faultstring>t</faultstring></Fault></a>", "Fault/faultstring", true, "t"},
        {"<a><NoFault><faultstring>t</faultstring></NoFault></a>", "Fault/faultstring", false, ""},
        {"<token>x</token>", "token", true, "x"},
        {"<a><mitoken>x</mitoken></a>", "token", false, ""},
        {"<a><token>1</token><b><token>2</token></b></a>", "token", true, "1"},
    };
    for (const auto& c : hojas) {
        SCOPED_TRACE(c.xml);
        const auto h = wsfe::LeeHojas(c.xml);
        ASSERT_TRUE(h);
        bool hallada = !c.hallada;
        EXPECT_EQ(wsfe::TextoHoja(*h, QString::fromLatin1(c.final), &hallada), QString::fromLatin1(c.texto));
        EXPECT_EQ(hallada, c.hallada);
    }
    // The fault's text and code, each trimmed, whichever of them the answer has.
    const struct {
        const char* cuerpo;
        const char* texto;
    } fallas[] = {
        {"<faultcode> ns1:cms.bad </faultcode><faultstring> Firma inválida </faultstring>",
         "Firma inválida (ns1:cms.bad)"},
        {"<faultstring>Solo texto</faultstring><faultcode/>", "Solo texto"},
        {"<faultcode>ns1:solo.codigo</faultcode>", "ns1:solo.codigo"},
        {"<faultstring> </faultstring>", ""},
        {"<detalle>x</detalle>", ""},
    };
    for (const auto& c : fallas) {
        SCOPED_TRACE(c.cuerpo);
        const auto h = wsfe::LeeHojas(QByteArray("<Envelope><Body><Fault>") + c.cuerpo + "</Fault></Body></Envelope>");
        ASSERT_TRUE(h);
        EXPECT_EQ(wsfe::TextoFalla(*h), QString::fromUtf8(c.texto));
    }
}

TEST(LectorXml, RespuestaHostilDeUnMegaSeRechazaConMemoriaAcotada) {
    const qsizetype mega = 1 << 20;
    // Well-formed: only the limits can refuse them.
    auto rellena = [&](const QByteArray& inicio, const QByteArray& trozo, const QByteArray& fin) {
        return inicio + Repite(trozo, (mega - inicio.size() - fin.size()) / trozo.size()) + fin;
    };
    const int n = wsfe::kProfundidadMaximaXml - 1;
    const QByteArray nombre(4000, 'n');  // the reader takes names of a few thousand characters
    const struct {
        const char* nombre;
        QByteArray xml;
    } casos[] = {
        {"profundo y luego hojas", rellena(Repite("<a>", 20000), "<b/>", Repite("</a>", 20000))},
        {"bajo el limite de niveles y muchas hojas", rellena(Repite("<a>", n), "<b/>", Repite("</a>", n))},
        {"muchas hermanas", rellena("<r>", "<b/>", "</r>")},
        {"nombres largos anidados y muchas hojas",
         rellena(Repite("<" + nombre + ">", 60), "<b/>", Repite("</" + nombre + ">", 60))},
    };
    if (!ReiniciaPico() || CampoKb("VmHWM") < 0) GTEST_SKIP() << "the system does not report peak memory";
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        ASSERT_LE(c.xml.size(), mega);
        ASSERT_TRUE(ReiniciaPico());
        const qint64 antes = CampoKb("VmRSS");
        QString error;
        const auto hojas = wsfe::LeeHojas(c.xml, &error);
        const qint64 pico = CampoKb("VmHWM");
        EXPECT_FALSE(hojas);
        EXPECT_FALSE(error.isEmpty());
        // Input, its UTF-16 form and the capped result: a few tens of megabytes at most.
        EXPECT_LT(pico - antes, 48 * 1024) << "kB";
    }
}
