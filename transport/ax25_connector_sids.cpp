// Telemetry forwarding and the reception logs of the AX.25 connector.

#include "transport/abstract_connector_parms.h"
#include "transport/ax25_connector.h"
#include "model/dravinconfigdata.h"
#include "transport/kiss.h"
#include "model/logappend.h"
#include "transport/receptionlog.h"
#include "model/logfileopen.h"
#include "model/quotedtext.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <cstring>

namespace {

const QString kLogDir = QStringLiteral("logs");

// A query value as the query class takes it: the class reads "%" as the start of an escape and
// leaves "+" as it is, which form decoders turn into a blank. Both are escaped here so that
// the value arrives as it stands.
QString queryValue(const QString &value)
{
    QString out = value;
    // The percent sign goes first: in the other order the "%2B" made from a plus would become
    // "%252B". So "a+5%" ends as "a%2B5%25".
    out.replace(QLatin1Char('%'), QLatin1String("%25"));
    out.replace(QLatin1Char('+'), QLatin1String("%2B"));
    return out;
}

} // namespace

void AX25_connector::SiDS_init(AbstractConnectorParms *parms)
{
    // Everything from an earlier configuration is dropped first, so a call that returns early
    // below leaves no satellite to match and no log open, which turns both forwarding and logging
    // off.
    m_satellites.clear();
    m_urlMain.clear();
    m_urlReserve.clear();
    m_csvLog.reset();
    m_kissLog.reset();

    m_stationCallSign = parms->sidsCallSign;
    m_latitude = parms->sidsLatitude;
    m_longitude = parms->sidsLongitude;
    if (m_stationCallSign.isEmpty() || m_latitude.isEmpty() || m_longitude.isEmpty())
        return;

    for (int i = 0; i < 2; ++i) {
        if (parms->sidsSatCallSign[i].isEmpty() && parms->sidsNoradId[i].isEmpty())
            continue;
        m_satellites.insert(parms->sidsSatCallSign[i], parms->sidsNoradId[i]);
    }
    m_urlMain = parms->sidsUrlMain;
    m_urlReserve = parms->sidsUrlReserve;
    m_openReceptionLogs();
}

void AX25_connector::SiDS_init(const DravinConfigData &config)
{
    // An absent key reads as an empty string, so a missing station call sign, latitude or
    // longitude ends in the early return of the other overload.
    auto value = [&](const QString &key) {
        return config.existParameter(key) ? config.getParameter(key) : QString();
    };
    AbstractConnectorParms parms;
    parms.sidsCallSign = value(QStringLiteral("SiDS_CallSign"));
    parms.sidsLatitude = value(QStringLiteral("SiDS_latitude"));
    parms.sidsLongitude = value(QStringLiteral("SiDS_longitude"));
    for (int i = 0; i < 2; ++i) {
        const QString callSignKey = QStringLiteral("SiDS_SatCallSign%1").arg(i);
        const QString noradKey = QStringLiteral("SiDS_NORAD_id%1").arg(i);
        if (!config.existParameter(callSignKey) || !config.existParameter(noradKey))
            continue;
        parms.sidsSatCallSign[i] = config.getParameter(callSignKey);
        parms.sidsNoradId[i] = config.getParameter(noradKey);
    }
    parms.sidsUrlMain = value(QStringLiteral("SiDS_URL_main"));
    parms.sidsUrlReserve = value(QStringLiteral("SiDS_URL_reserve"));
    SiDS_init(&parms);
}

void AX25_connector::m_openReceptionLogs()
{
    // The time is written with hyphens, as Windows allows no colon in file names. Both logs share
    // this base and differ only in their suffix.
    const QString base = kLogDir + QLatin1Char('/')
                         + QDateTime::currentDateTimeUtc().toString(
                             QStringLiteral("yyyy-MM-dd'T'hh-mm-ss"));
    if (!QDir().mkpath(kLogDir)) {
        qCritical().noquote() << QStringLiteral("AX25_connector: cannot create the reception "
                                                "log directory %1")
                                     .arg(quotedText(QDir().absoluteFilePath(kLogDir)));
        // Both log pointers stay null, which m_writeReceptionLogs takes as nothing to write;
        // forwarding is not affected.
        return;
    }
    // Only a regular file becomes a reception log (what else may stand at the name is left
    // alone); unbuffered, so that each frame's records reach the file whole or not at all.
    auto open = [](const QString &path) {
        auto file = std::make_unique<QFile>();
        QString error;
        if (openLogFile(*file, path, LogOpenMode::Append, &error) != LogFileOpen::Opened) {
            qCritical().noquote() << QStringLiteral("AX25_connector: cannot open the reception "
                                                    "log %1: %2")
                                         .arg(quotedText(QDir().absoluteFilePath(path)), error);
            file.reset();
        }
        return file;
    };
    m_csvLogPath = base + QLatin1String(receptionlog::kCsvSuffix);
    m_kissLogPath = base + QLatin1String(receptionlog::kKissSuffix);
    m_csvLog = open(m_csvLogPath);
    m_kissLog = open(m_kissLogPath);
}

bool AX25_connector::SiDS_submit(const QByteArray &frame, const QDateTime &time)
{
    // The source address field: bytes 8 to 13 of the frame, as far as the frame reaches.
    uint8_t source[6] = {0, 0, 0, 0, 0, 0};
    constexpr int kSourceOffset = 8;
    // An 11-byte frame gives 3 address bytes, 14 or more give all 6, and 8 or fewer give 0. The
    // lower bound matters, as a negative count cast to size_t would be huge.
    const int available = std::clamp(frame.size() - kSourceOffset, 0, 6);
    if (available > 0)
        std::memcpy(source, frame.constData() + kSourceOffset, static_cast<std::size_t>(available));
    // Only the six call-sign characters take part; the SSID byte at offset 14 is left out, so a
    // satellite matches under any SSID.
    const auto satellite = m_satellites.constFind(AX25_CallSignToStr(source));
    if (satellite == m_satellites.constEnd())
        return false;

    const QByteArray ax25 = frame.mid(1);
    bool posted = false;
    if (!m_urlMain.isEmpty())
        posted = SiDS_submit(ax25, time, m_urlMain, satellite.value()) || posted;
    // The post stands left of the || so that it runs in either case; with `posted` first, a
    // success at the main service would skip the reserve one.
    if (!m_urlReserve.isEmpty())
        posted = SiDS_submit(ax25, time, m_urlReserve, satellite.value()) || posted;
    return posted;
}

// Sends the same encoded text twice, as the URL's query and as the form body. The '?' is added
// here, so `url` must not carry a query of its own.
bool AX25_connector::SiDS_submit(const QByteArray &frame, const QDateTime &time,
                                 const QString &url, const QString &noradId)
{
    if (frame.isEmpty())
        return false;

    QUrlQuery query;
    query.addQueryItem(QStringLiteral("noradID"), queryValue(noradId));
    query.addQueryItem(QStringLiteral("source"), queryValue(m_stationCallSign));
    query.addQueryItem(QStringLiteral("locator"), QStringLiteral("longLat"));
    query.addQueryItem(QStringLiteral("longitude"), queryValue(m_longitude));
    query.addQueryItem(QStringLiteral("latitude"), queryValue(m_latitude));
    query.addQueryItem(QStringLiteral("version"), QStringLiteral("1.6.6"));
    query.addQueryItem(QStringLiteral("timestamp"), time.toUTC().toString(Qt::ISODateWithMs));
    query.addQueryItem(QStringLiteral("frame"), QString::fromLatin1(frame.toHex().toUpper()));
    const QString text = query.toString(QUrl::FullyEncoded);

    QNetworkRequest request(QUrl(url + QLatin1Char('?') + text, QUrl::TolerantMode));
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QStringLiteral("application/x-www-form-urlencoded"));
    QNetworkReply *reply = m_network->post(request, text.toUtf8());
    // Only errors known at once show here. A true result means that the request was started, not
    // that the service accepted it; later failures arrive with the finished signal.
    if (reply->error() != QNetworkReply::NoError) {
        qCritical().noquote()
            << QStringLiteral("networkManager.post rised error with code: ")
                   + QString::fromLatin1(
                       QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(
                           reply->error()));
        return false;
    }
    return true;
}

void AX25_connector::handleEndOfRequest(QNetworkReply *reply)
{
    // Frees the reply, which the posting code leaves alone even after an error. Deletion is
    // deferred because the reply may still be in use while its finished signal is handled.
    reply->deleteLater();
}

// Only reports the errors. As ignoreSslErrors is not called, Qt fails the request, and the reply
// still comes to handleEndOfRequest.
void AX25_connector::handleError(QNetworkReply *reply, const QList<QSslError> &errors)
{
    Q_UNUSED(reply)
    qCritical("AX25_connector::handleError: QNetworkReply's error list: ");
#ifndef QT_NO_SSL
    for (const QSslError &e : errors)
        qCritical().noquote() << e.errorString();
#else
    Q_UNUSED(errors)
#endif
}

// Runs for each received frame, whether or not its satellite is listed. The records are built in
// memory first and handed over in one append per log.
void AX25_connector::m_writeReceptionLogs(const QByteArray &frame, const QDateTime &time)
{
    const QByteArray ax25 = frame.mid(1);
    const QDateTime utc = time.toUTC();
    if (m_csvLog) {
        // One line per frame: the UTC time, a bar, then the frame as upper-case hex, so the bytes
        // 0x82 0xA0 read "82A0".
        const QByteArray line = utc.toString(QLatin1String(receptionlog::kCsvTimeFormat)).toLatin1()
                                + '|' + ax25.toHex().toUpper() + '\n';
        m_logWritten(m_csvEpisode, appendWholeLine(*m_csvLog, line),
                     "AX25_connector: error while writing CSV log!", m_csvLogPath);
    }
    if (m_kissLog) {
        QByteArray records;
        // Escaping at worst doubles the frame, as each FEND or FESC becomes two bytes; the 40
        // leaves room for the delimiters and the time text. A 100-byte frame reserves 240.
        records.reserve(2 * ax25.size() + 40);
        records += KISS::FEND;
        records += receptionlog::kTimeRecord;
        records += utc.toString(QLatin1String(receptionlog::kKissTimeFormat)).toUtf8()
                   + receptionlog::kKissTimeSuffix;
        records += KISS::FEND;
        records += KISS::FEND;
        records += receptionlog::kFrameRecord;
        // Marks where the frame's own bytes begin, since only these are to be escaped; the FEND
        // delimiters before them must stay as they are.
        const int start = records.size();
        records += ax25;
        KISS::escape(records, static_cast<quint16>(start));
        records += KISS::FEND;
        m_logWritten(m_kissEpisode, appendWholeLine(*m_kissLog, records),
                     "AX25_connector: error while writing KSS log!", m_kissLogPath);
    }
}

// Each log has its own episode. If three frames in a row fail, one error is printed, and the next
// good write reports 3 lost. A zero from recovered() prints nothing.
void AX25_connector::m_logWritten(FailureEpisode &episode, bool written, const char *failure,
                                  const QString &path)
{
    // A full disk fails every frame: the first failure is reported, the count after recovery.
    if (!written) {
        if (episode.failed())
            qCritical("%s", failure);
    } else if (const quint64 lost = episode.recovered()) {
        qWarning().noquote() << QStringLiteral("AX25_connector: %1 frame(s) could not be written "
                                               "to %2")
                                    .arg(lost)
                                    .arg(quotedText(path));
    }
}
