#pragma once

// An HTTPS server on 127.0.0.1 with a self-signed certificate (made for these tests, valid for a
// century): a client that checks certificates gets an SSL error from it. It completes the TLS
// handshake and answers nothing.

#include <QHostAddress>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>

class SelfSignedHttpsServer : public QTcpServer
{
public:
    SelfSignedHttpsServer() { listen(QHostAddress::LocalHost, 0); }

    int handshakes = 0;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        socket->setLocalCertificate(QSslCertificate(QByteArray(kCertificate)));
        socket->setPrivateKey(QSslKey(QByteArray(kKey), QSsl::Rsa));
        ++handshakes;
        socket->startServerEncryption();
    }

private:
    static constexpr const char *kCertificate =
    "-----BEGIN CERTIFICATE-----\n"
    "MIIDCzCCAfOgAwIBAgIUCQg9N2DYzfIANuZjBMciBNBxVDcwDQYJKoZIhvcNAQEL\n"
    "BQAwFDESMBAGA1UEAwwJMTI3LjAuMC4xMCAXDTI2MTIxNzA4NTk1MFoYDzIxMjYx\n"
    "MTIzMDg1OTUwWjAUMRIwEAYDVQQDDAkxMjcuMC4wLjEwggEiMA0GCSqGSIb3DQEB\n"
    "AQUAA4IBDwAwggEKAoIBAQDaq4uSVysiDP+kIhSHnmpY/GnmteWt0I+oP7lJ/aMJ\n"
    "MmPH0AN15xbNqEevIBolW2s7Jx2tL40Uxjmfkw1Z3JNE+/lNcI4ptFp2gKOryxk2\n"
    "YNuKN1UkiNQqUAXJ+ucmPXJbZTssBM0x/zNwAA7/nKpboIu5tCD+tTL0/BUxESED\n"
    "RmLC/PLAKf4VPgVI+70Uu7eUQG646iN0ld6CwrmP8rQhikPheFtAoVU5ihm2f0lH\n"
    "Qrbg5VPcZAG6wjl9HN5h/1ynLkDyK3Dh4aAuCFm6i7YuYujwyJsmzeQ+Wd8DkQ/2\n"
    "4kuQ3lr51lQcp1hvpCTgXRniitCyjRLRRMCCqmXgtBc/AgMBAAGjUzBRMB0GA1Ud\n"
    "DgQWBBS4QLVE712SuAcgW9QIg0HFSyMhhTAfBgNVHSMEGDAWgBS4QLVE712SuAcg\n"
    "W9QIg0HFSyMhhTAPBgNVHRMBAf8EBTADAQH/MA0GCSqGSIb3DQEBCwUAA4IBAQA7\n"
    "LYBVUYBe3vov4byLMCnyPQ1gp+2++KJoIU7l5Ah9RANrP3DKpx9K9COeba/rrVHP\n"
    "UKNiiwvEQuq2Z45+7SD9ikzlHr875qLsGcy3l6eeRWmcv1X3DK0A7SY/KkQV8fxZ\n"
    "C68WbBqQZr5lixXTh360+6D7b9wOTuoSvxie6whhWUZdSCVy5Ym+reuePQ4JZmO6\n"
    "m+OwnpjtoQHDkfSyTVaNxcCoaaGe2JMOpL8iiORTYE1PT8/osb+clK5MN8JoddTE\n"
    "3RUln9+Mrud7PLB6apCjjMJi/tzM0uuby/Eb6KlYGbJ7+PJZwSgTblkK2jR+0KrR\n"
    "SRszSL2rvCiz/qe13FCq\n"
    "-----END CERTIFICATE-----\n";
    static constexpr const char *kKey =
    "-----BEGIN PRIVATE KEY-----\n"
    "MIIEvgIBADANBgkqhkiG9w0BAQEFAASCBKgwggSkAgEAAoIBAQDaq4uSVysiDP+k\n"
    "IhSHnmpY/GnmteWt0I+oP7lJ/aMJMmPH0AN15xbNqEevIBolW2s7Jx2tL40Uxjmf\n"
    "kw1Z3JNE+/lNcI4ptFp2gKOryxk2YNuKN1UkiNQqUAXJ+ucmPXJbZTssBM0x/zNw\n"
    "AA7/nKpboIu5tCD+tTL0/BUxESEDRmLC/PLAKf4VPgVI+70Uu7eUQG646iN0ld6C\n"
    "wrmP8rQhikPheFtAoVU5ihm2f0lHQrbg5VPcZAG6wjl9HN5h/1ynLkDyK3Dh4aAu\n"
    "CFm6i7YuYujwyJsmzeQ+Wd8DkQ/24kuQ3lr51lQcp1hvpCTgXRniitCyjRLRRMCC\n"
    "qmXgtBc/AgMBAAECggEAE+2DPDRmcWV23KngbhWRQofKTOSxyDvUA7S++Y+8TmfB\n"
    "sSFzV0jWiqp10e9egp4IsSzY5wII3OZNtQ2tL03LPAOsjhKeWg2eGuORRuQs6Yg9\n"
    "KaTuRPSVRT/irywG6bS62bppgJL1ckN8GA5hT4ki+1OvuB5CzYOM38ejVMPnWslh\n"
    "m2nLSUE9COIzpVuDtie7etgZCOFcSNQT6fC0eZrhgdPKlKNkbvPB8FTEtKitBJwI\n"
    "GN3S7i7zHGE5MNOt9iYEL+89Zn2MAPpbCBMhedrqO37/oHjYEpEJ9whEYye0MFXq\n"
    "PMkD3IpLogZDhuAqKPYgOzpqXLYSi3SFolEfJiVB9QKBgQD8NPHuo4zm8S9DjPfd\n"
    "odxfRcvl0JhzTBwzudA+uzPYlDUrGtiUEuWXz7PhmF0Sc1NXWOlvftxTjw/VSGB/\n"
    "Hno+sT7yJwSk7six8JZaAHljp/k5Ejre1HplF49MG4GF4Uj2t4KGYBntKeVuvp3e\n"
    "nKfviiGDBh0kw7BYxrnAMG7GVQKBgQDd9XnZ/yTpRab2Y6VbUNzq2ioLO9emVZg3\n"
    "2MIyuNOOQs1U7/ICA9OTk0FPpxYegyLM0KlpIjDvKJMvHiyIVYCEK37SEsytXZ5H\n"
    "AzVz3XWyXu0OpBbwRoi1vBLYMrPylT2qX7PM/W3IpBuqgVo95pjCpO/pQuO8Lj0R\n"
    "WbVOACZzQwKBgQDwOh4XiIE1mJXEagnOedZGiVzl0gLkD6LtQhgxKG8B5GmgXTne\n"
    "EQHP0G8uespsQJ0pne773IJQtPwH06DWdFlMTdf/H1s1HpzboKYVpE37touU6OBa\n"
    "T1kl4YMEo06ED0pIdhNFm1QWqsl26unEmML9Tz0MaE5qLltStDdJ8NgS4QKBgHJ6\n"
    "y/BeIqGWZTkrx/vDR05yW8ETinSmLS6QxAj5P1RerB0k7QORCa1SBBubKFNwe6B7\n"
    "9wTct7SCjvd8bqeawgBplq2vOJYqdRpXU1iBXtUzFL26cIJZPuXNLUMJU7rIsteP\n"
    "KOOPyvHzgrl8ohjPOPcbrwn2kBNdHe43AMZMWYiVAoGBANmeX1S5JvrtwuPquLt8\n"
    "OO0hxCAr4LoT7kMjbPdrJOZEINqsjbWDjTBsumXq3gk++T0sQI2tU+YbUfxTjG5T\n"
    "mpmEtIfMLODX6ZdJ5Fp6ihgBkShd2PQzYMil3+splPmAqGarl2UP+TdT/P5pWvSO\n"
    "Tr5CfirZAf7p7j6oNzp5AAuK\n"
    "-----END PRIVATE KEY-----\n";
};
