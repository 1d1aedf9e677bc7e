/*
 * Turns a libcurl result code into the WinINet error number callers expect, folding many curl
 * codes into a few WinINet ones. Two cases read more from the easy handle. A failed peer
 * verification is split by OpenSSL's verify result, and a send or receive failure is checked for a
 * proxy's 407 answer to the tunnel request.
 */
#include "platform/inet/InternetErrors.h"

#include "platform/errors/WinError.h"
#include "platform/inet/WinInet.h"

#include <openssl/x509_vfy.h>

namespace quibel_inet {

namespace {

DWORD CertificateError(CURL* easy)
{
    long verifyResult = X509_V_OK;
    // If this query fails, verifyResult keeps X509_V_OK, which lands in the host name case.
    curl_easy_getinfo(easy, CURLINFO_SSL_VERIFYRESULT, &verifyResult);
    switch (verifyResult) {
    case X509_V_ERR_CERT_HAS_EXPIRED:
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return ERROR_INTERNET_SEC_CERT_DATE_INVALID;
    case X509_V_OK:
    case X509_V_ERR_UNSPECIFIED:
        // The chain verified: libcurl's own host name check failed (it
        // leaves one of these two behind).
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
        return ERROR_INTERNET_SEC_CERT_CN_INVALID;
    default:
        // Any other verify failure of the chain is reported as an invalid certificate authority.
        return ERROR_INTERNET_INVALID_CA;
    }
}

// libcurl ends a transfer whose proxy refused the tunnel as if the
// connection had broken; the proxy's answer is kept apart.
bool ProxyAskedForLogin(CURL* easy)
{
    long connectCode = 0;
    // A null easy handle or a failed query counts as no proxy refusal, so the error stays a
    // connection reset.
    return easy && curl_easy_getinfo(easy, CURLINFO_HTTP_CONNECTCODE, &connectCode) == CURLE_OK
        && connectCode == 407;
}

} // namespace

DWORD InternetErrorFromCurl(CURLcode code, CURL* easy)
{
    switch (code) {
    case CURLE_OK:
        return ERROR_SUCCESS;
    case CURLE_URL_MALFORMAT:
        return ERROR_INTERNET_INVALID_URL;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
        return ERROR_INTERNET_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT:
    case CURLE_FTP_CANT_GET_HOST:
        return ERROR_INTERNET_CANNOT_CONNECT;
    case CURLE_OPERATION_TIMEDOUT:
        return ERROR_INTERNET_TIMEOUT;
    case CURLE_ABORTED_BY_CALLBACK:
        return ERROR_INTERNET_OPERATION_CANCELLED;
    case CURLE_UNSUPPORTED_PROTOCOL: // an HTTP/0.9 answer
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_GOT_NOTHING:
    case CURLE_FTP_WEIRD_PASV_REPLY:
    case CURLE_FTP_WEIRD_227_FORMAT:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_FILESIZE_EXCEEDED:
        return ERROR_HTTP_INVALID_SERVER_RESPONSE;
    // A short transfer maps to an aborted connection, unlike the reset given for send or receive
    // failures.
    case CURLE_PARTIAL_FILE:
        return ERROR_INTERNET_CONNECTION_ABORTED;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
        return ProxyAskedForLogin(easy) ? ERROR_INTERNET_PROXY_LOGIN_REQUIRED
                                        : ERROR_INTERNET_CONNECTION_RESET;
    case CURLE_LOGIN_DENIED:
        return ERROR_INTERNET_INCORRECT_PASSWORD;
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_QUOTE_ERROR:
        return ERROR_INTERNET_EXTENDED_ERROR;
    case CURLE_PEER_FAILED_VERIFICATION:
        return CertificateError(easy);
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
        return ERROR_INTERNET_SECURITY_CHANNEL_ERROR;
    case CURLE_OUT_OF_MEMORY:
        return ERROR_NOT_ENOUGH_MEMORY;
    default:
        // Every code not listed above falls to the internal error.
        return ERROR_INTERNET_INTERNAL_ERROR;
    }
}

} // namespace quibel_inet
