// Reading and parsing the remote configuration document: a file, or an http(s)
// address through libcurl on the client's worker thread (on a page, through the
// browser's fetch). Nothing here touches engine state.
#ifndef __EMSCRIPTEN__
#include <curl/curl.h>
#else
#include <emscripten.h>
#endif

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <system_error>

#include "remote_config.h"

namespace engine {

namespace {

// Declared ahead because ReadUrl uses it before its definition, which sits outside the platform
// condition so that both builds word a timeout alike.
std::string TimeoutText(const std::string& url, double timeoutSeconds);

#ifndef __EMSCRIPTEN__
// Shared with the two curl callbacks through their user pointer. It lives on ReadUrl's stack,
// which is enough because the callbacks run only inside curl_easy_perform.
struct Download {
    std::string body;
    bool tooBig = false;
    const std::atomic<bool>* abort = nullptr;
};

// Returning fewer bytes than given makes libcurl end the transfer with a write error; tooBig
// records the real cause. The limit is 262144 bytes: with 262000 held, a piece of 144 still fits
// and one of 200 stops the transfer.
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

// A non-zero result makes libcurl stop with CURLE_ABORTED_BY_CALLBACK. It is also called while no
// data arrives, so a stalled transfer can be stopped too.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* d = static_cast<Download*>(user);
    return d->abort && d->abort->load() ? 1 : 0;
}

FetchedDocument ReadUrl(const std::string& url, double timeoutSeconds, const std::atomic<bool>* abort) {
    static std::once_flag init;
    // The global setup must come before the first handle and is run once, even if several threads
    // get here together.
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
    // The floor of 50 ms matters because libcurl takes a timeout of 0 as no limit at all.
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
    // Stops early when the server declares a length over the limit; when none is declared,
    // OnBody's count enforces it.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kRemoteDocumentMaxBytes));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &d);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &d);
    // Progress calls are off by default; without this line OnProgress would not run and the abort
    // flag would go unseen.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
    const CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    // Must come before the cleanup, which frees the handle. The status stays 0 if no response
    // came.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);

    // The size test comes first because a stop by OnBody would otherwise be reported as a general
    // write error. The status is tested last, since libcurl counts a completed 404 as CURLE_OK.
    if (d.tooBig || rc == CURLE_FILESIZE_EXCEEDED) {
        out.error = "the document at " + url + " is larger than 256 KB";
    } else if (rc == CURLE_OPERATION_TIMEDOUT) {
        out.error = TimeoutText(url, timeoutMs / 1000.0);
    } else if (rc == CURLE_ABORTED_BY_CALLBACK) {
        out.error = "the fetch of " + url + " was stopped";
    } else if (rc != CURLE_OK) {
        // The buffer holds the more detailed message but may be empty, in which case the code's
        // general text is used.
        out.error = url + ": " + (errbuf[0] ? std::string(errbuf) : std::string(curl_easy_strerror(rc)));
    } else if (status < 200 || status >= 300) {
        out.error = "HTTP " + std::to_string(status) + " from " + url;
    } else {
        out.ok = true;
        out.body = std::move(d.body);
    }
    return out;
}
#endif

// One decimal is shown, so a timeout of 10 reads "within 10.0 s".
std::string TimeoutText(const std::string& url, double timeoutSeconds) {
    char secs[32];
    std::snprintf(secs, sizeof secs, "%.1f", timeoutSeconds);
    return "no answer from " + url + " within " + secs + " s";
}

FetchedDocument ReadFile(const std::string& path) {
    FetchedDocument out;
    std::error_code ec;
    // The error_code form reports a missing file through ec instead of throwing.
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
    // A file that shrank after its size was taken fails here, and the body is cleared so no
    // partial document gets out. An empty file is read successfully and is refused later by the
    // parser as invalid JSON.
    if (!in || !in.read(out.body.data(), static_cast<std::streamsize>(size))) {
        out.error = "cannot read " + path;
        out.body.clear();
        return out;
    }
    out.ok = true;
    return out;
}

}  // namespace

namespace {
// Matches lower-case prefixes only, the same test UseSource applies when it chooses the source
// kind.
bool IsHttp(const std::string& source) { return source.rfind("http://", 0) == 0 || source.rfind("https://", 0) == 0; }
}  // namespace

FetchedDocument ReadRemoteDocument(const std::string& source, double timeoutSeconds, const std::atomic<bool>* abort) {
#ifndef __EMSCRIPTEN__
    if (IsHttp(source)) return ReadUrl(source, timeoutSeconds, abort);
#else
    (void)timeoutSeconds;
    (void)abort;
    if (IsHttp(source)) {
        FetchedDocument out;
        out.error = source + ": a page fetches addresses without waiting (FetchRemoteDocument)";
        return out;
    }
#endif
    if (source.find("://") != std::string::npos) {
        FetchedDocument out;
        out.error = "only http and https addresses are fetched, not " + source;
        return out;
    }
    return ReadFile(source);
}

#ifdef __EMSCRIPTEN__
namespace {

// Fetches waiting for the browser, by id; the answer's bytes land in `g_incoming`.
struct WaitingFetch {
    std::string url;
    // The timeout after its lower bound was applied, kept for the error message.
    double timeoutSeconds = 0;
    std::function<void(FetchedDocument)> done;
};
std::map<int, WaitingFetch>& Waiting() {
    static std::map<int, WaitingFetch> waiting;
    return waiting;
}
// One buffer serves all fetches. That works because the script fills it and reports the answer in
// one go, with no await between, so two answers cannot mix.
std::string g_incoming;
int g_nextFetch = 1;

// The script passes these as plain numbers to its end function, so both places must change
// together.
enum FetchEnd { kFetched = 0, kTooBig = 1, kTimedOut = 2, kHttpStatus = 3, kNetworkError = 4 };

// The browser's fetch, without credentials or caches. Only http(s) is asked for
// and redirects stay on it (the browser follows nothing else). The body is read
// in pieces and dropped past `maxBytes`, so a huge answer never fills memory; the
// timeout aborts the whole exchange.
EM_JS(void, JsFetchDocument, (int id, const char* url, double timeoutMs, int maxBytes), {
    const address = UTF8ToString(url);
    const control = new AbortController();
    let timedOut = false;
    let ended = false;
    const timer = setTimeout(function() { timedOut = true; control.abort(); }, timeoutMs);
    const end = function(kind, status, body, text) {
        // Only the first outcome counts, which gives the C++ side at most one answer for an id.
        if (ended) return;
        ended = true;
        clearTimeout(timer);
        const words = new TextEncoder().encode(text || "");
        const n = body ? body.length : 0;
        // This call can grow the memory and replace HEAPU8, so the view is used only afterwards.
        // Body bytes come first and message bytes follow; n marks where they meet.
        const at = _busgame_remote_fetch_buffer(n + words.length);
        if (n) HEAPU8.set(body, at);
        if (words.length) HEAPU8.set(words, at + n);
        _busgame_remote_fetched(id, kind, status, n);
    };
    (async function() {
        try {
            const r = await fetch(address, {signal : control.signal, credentials : "omit", cache : "no-store", redirect : "follow"});
            if (!/^https?:/.test(r.url || address)) { control.abort(); end(4, 0, null, "redirected away from http(s)"); return; }
            // A missing header gives 0 and an unreadable one NaN; neither exceeds the limit, so
            // the count in the loop below decides.
            const declared = Number(r.headers.get("content-length"));
            if (declared > maxBytes) { control.abort(); end(1, r.status); return; }
            const reader = r.body.getReader();
            const parts = [];
            let total = 0;
            for (;;) {
                const piece = await reader.read();
                if (piece.done) break;
                total += piece.value.length;
                if (total > maxBytes) { control.abort(); end(1, r.status); return; }
                parts.push(piece.value);
            }
            // An error page is read to its end under the same size limit before its status is
            // reported.
            if (!r.ok) { end(3, r.status); return; }
            const body = new Uint8Array(total);
            let o = 0;
            for (const p of parts) { body.set(p, o); o += p.length; }
            end(0, r.status, body);
        } catch (e) {
            // An abort by the timer surfaces as an exception like a network failure does; the flag
            // tells them apart.
            if (timedOut) end(2, 0);
            else end(4, 0, null, String((e && e.message) || e));
        }
    })();
});

}  // namespace

extern "C" {
// Kept and exported because only the script calls it. The pointer holds until the buffer is next
// assigned or cleared, so the script must write through it at once.
EMSCRIPTEN_KEEPALIVE char* busgame_remote_fetch_buffer(int bytes) {
    g_incoming.assign(static_cast<size_t>(std::max(bytes, 0)), '\0');
    return g_incoming.data();
}
EMSCRIPTEN_KEEPALIVE void busgame_remote_fetched(int id, int kind, int status, int bodyBytes) {
    auto it = Waiting().find(id);
    if (it == Waiting().end()) return;
    // Taken out of the map before the callback runs, since the callback may start another fetch
    // and change the map. The url reference below points into this local copy and stays valid.
    WaitingFetch w = std::move(it->second);
    Waiting().erase(it);
    const std::string& url = w.url;
    // Bounded by the buffer's size so that substr cannot throw for a start past the end. When
    // there is no body, n is 0 and the whole buffer is the message.
    const size_t n = std::min(static_cast<size_t>(std::max(bodyBytes, 0)), g_incoming.size());
    FetchedDocument out;
    switch (kind) {
        case kFetched: out.ok = true; out.body = g_incoming.substr(0, n); break;
        case kTooBig: out.error = "the document at " + url + " is larger than 256 KB"; break;
        case kTimedOut: out.error = TimeoutText(url, w.timeoutSeconds); break;
        case kHttpStatus: out.error = "HTTP " + std::to_string(status) + " from " + url; break;
        default: out.error = url + ": " + g_incoming.substr(n); break;
    }
    g_incoming.clear();
    w.done(std::move(out));
}
}

// For a source that is not http(s), done runs before this function returns, so a caller must be
// ready for its answer already during the call.
void FetchRemoteDocument(const std::string& source, double timeoutSeconds, std::function<void(FetchedDocument)> done) {
    if (!IsHttp(source)) {
        done(ReadRemoteDocument(source, timeoutSeconds, nullptr));
        return;
    }
    const int id = g_nextFetch++;
    const double seconds = std::max(0.05, timeoutSeconds);
    // Registered before the script starts, as an answer with an unknown id is dropped. The script
    // copies the address before its first await, so the source string need not outlive the call.
    Waiting()[id] = WaitingFetch{source, seconds, std::move(done)};
    JsFetchDocument(id, source.c_str(), seconds * 1000, static_cast<int>(kRemoteDocumentMaxBytes));
}
#endif

ParsedDocument ParseRemoteDocument(std::string_view body) {
    ParsedDocument out;
    // The last argument turns parse exceptions off; bad input gives a discarded value instead. If
    // a key is repeated, its last value is kept.
    const nlohmann::json doc = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
    if (doc.is_discarded()) {
        out.error = "the document is not valid JSON";
        return out;
    }
    if (!doc.is_object()) {
        out.error = "the document is not a JSON object of keys and values";
        return out;
    }
    // Integers are tested before numbers in general so that they keep all their digits:
    // 9007199254740993 would end in 2 after passing through a double. Other numbers take their
    // shortest form, so 2.0 becomes "2".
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
            // Null, arrays and nested objects land here. They do not fail the document; its other
            // keys are still used.
            out.skipped.push_back(key);
        }
    }
    out.ok = true;
    return out;
}

}  // namespace engine
