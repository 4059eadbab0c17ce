// Reading and parsing the remote configuration document: a file, or an http(s)
// address through libcurl. Runs on the client's worker thread; nothing here
// touches engine state.
#ifndef __EMSCRIPTEN__
#include <curl/curl.h>
#endif

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <system_error>

#include "remote_config.h"

namespace engine {

namespace {

#ifndef __EMSCRIPTEN__
struct Download {
    std::string body;
    bool tooBig = false;
    const std::atomic<bool>* abort = nullptr;
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* d = static_cast<Download*>(user);
    const size_t n = size * count;
    if (d->body.size() + n > kRemoteDocumentMaxBytes) {
        d->tooBig = true;
        return 0;  // ends the transfer
    }
    d->body.append(data, n);
    return n;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* d = static_cast<Download*>(user);
    return d->abort && d->abort->load() ? 1 : 0;
}

FetchedDocument ReadUrl(const std::string& url, double timeoutSeconds, const std::atomic<bool>* abort) {
    static std::once_flag init;
    std::call_once(init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    FetchedDocument out;
    CURL* curl = curl_easy_init();
    if (!curl) {
        out.error = "cannot start an http client for " + url;
        return out;
    }
    Download d;
    d.abort = abort;
    char errbuf[CURL_ERROR_SIZE] = {};
    const long timeoutMs = static_cast<long>(std::max(0.05, timeoutSeconds) * 1000);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Only http(s), also after a redirect; certificates and host names are checked.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 3L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");  // a proxy never serves loopback
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // a worker thread: no alarm signals
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kRemoteDocumentMaxBytes));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &d);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &d);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
    const CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);

    if (d.tooBig || rc == CURLE_FILESIZE_EXCEEDED) {
        out.error = "the document at " + url + " is larger than 256 KB";
    } else if (rc == CURLE_OPERATION_TIMEDOUT) {
        char secs[32];
        std::snprintf(secs, sizeof secs, "%.1f", timeoutMs / 1000.0);
        out.error = "no answer from " + url + " within " + secs + " s";
    } else if (rc == CURLE_ABORTED_BY_CALLBACK) {
        out.error = "the fetch of " + url + " was stopped";
    } else if (rc != CURLE_OK) {
        out.error = url + ": " + (errbuf[0] ? std::string(errbuf) : std::string(curl_easy_strerror(rc)));
    } else if (status < 200 || status >= 300) {
        out.error = "HTTP " + std::to_string(status) + " from " + url;
    } else {
        out.ok = true;
        out.body = std::move(d.body);
    }
    return out;
}
#else
// A page has no libcurl (and no threads to wait on one): addresses fail to fetch.
FetchedDocument ReadUrl(const std::string& url, double, const std::atomic<bool>*) {
    FetchedDocument out;
    out.error = url + ": fetching addresses is not available in the browser";
    return out;
}
#endif

FetchedDocument ReadFile(const std::string& path) {
    FetchedDocument out;
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        out.error = "cannot read " + path + ": " + ec.message();
        return out;
    }
    if (size > kRemoteDocumentMaxBytes) {
        out.error = "the document " + path + " is larger than 256 KB";
        return out;
    }
    std::ifstream in(path, std::ios::binary);
    out.body.resize(static_cast<size_t>(size));
    if (!in || !in.read(out.body.data(), static_cast<std::streamsize>(size))) {
        out.error = "cannot read " + path;
        out.body.clear();
        return out;
    }
    out.ok = true;
    return out;
}

}  // namespace

FetchedDocument ReadRemoteDocument(const std::string& source, double timeoutSeconds, const std::atomic<bool>* abort) {
    if (source.rfind("http://", 0) == 0 || source.rfind("https://", 0) == 0) return ReadUrl(source, timeoutSeconds, abort);
    if (source.find("://") != std::string::npos) {
        FetchedDocument out;
        out.error = "only http and https addresses are fetched, not " + source;
        return out;
    }
    return ReadFile(source);
}

ParsedDocument ParseRemoteDocument(std::string_view body) {
    ParsedDocument out;
    const nlohmann::json doc = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
    if (doc.is_discarded()) {
        out.error = "the document is not valid JSON";
        return out;
    }
    if (!doc.is_object()) {
        out.error = "the document is not a JSON object of keys and values";
        return out;
    }
    for (const auto& [key, value] : doc.items()) {
        if (value.is_string()) {
            out.values[key] = value.get<std::string>();
        } else if (value.is_boolean()) {
            out.values[key] = value.get<bool>() ? "true" : "false";
        } else if (value.is_number_integer()) {
            out.values[key] = value.dump();
        } else if (value.is_number()) {
            char buf[64];
            auto [p, ec] = std::to_chars(buf, buf + sizeof buf, value.get<double>());
            out.values[key] = ec == std::errc() ? std::string(buf, p) : value.dump();
        } else {
            out.skipped.push_back(key);
        }
    }
    out.ok = true;
    return out;
}

}  // namespace engine
