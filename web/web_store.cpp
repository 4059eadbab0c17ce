// IndexedDB persistence of the data folder through emscripten's IDBFS.
#include "web/web_store.h"

#include <emscripten.h>

#include <algorithm>
#include <utility>

#include "platform/analytics.h"

namespace web {
namespace {

std::function<void()>* g_ready = nullptr;
uint64_t g_requested = 0;  // the newest committed frame a copy was asked for
uint64_t g_analyticsBatches = 0;  // analytics batches written when the last copy was asked for

// Copies run one at a time (`busy`; `again` holds the newest frame asked for
// meanwhile); `saved` is the frame the last finished copy held. A failed copy is
// logged and the next change tries again.
EM_JS(void, JsMount, (const char* dir), {
    const path = UTF8ToString(dir);
    Module.busgameStore = {busy : false, again : 0, saved : 0, failed : 0};
    try {
        FS.mkdir(path);
    } catch (e) {
    }
    FS.mount(IDBFS, {}, path);
    FS.syncfs(true, function(err) {
        if (err) console.warn("busgame: saved progress could not be read from IndexedDB: " + err);
        _busgame_web_data_ready();
    });
});

EM_JS(void, JsSave, (double frame), {
    const s = Module.busgameStore;
    if (!s) return;
    if (s.busy) {
        s.again = Math.max(s.again, frame);
        return;
    }
    s.busy = true;
    FS.syncfs(false, function(err) {
        s.busy = false;
        if (err) {
            s.failed++;
            console.warn("busgame: saving to IndexedDB failed: " + err);
        } else {
            s.saved = Math.max(s.saved, frame);
        }
        if (s.again) {
            const next = s.again;
            s.again = 0;
            _busgame_web_save(next);
        }
    });
});

}  // namespace

extern "C" {
EMSCRIPTEN_KEEPALIVE void busgame_web_data_ready() {
    if (!g_ready) return;
    auto ready = std::move(*g_ready);
    delete g_ready;
    g_ready = nullptr;
    ready();
}
EMSCRIPTEN_KEEPALIVE void busgame_web_save(double frame) { JsSave(frame); }
}

void LoadDataDir(std::function<void()> ready) {
    g_ready = new std::function<void()>(std::move(ready));
    JsMount(kDataDir);
}

std::unique_ptr<engine::PrefsBackend> OpenStore() { return engine::OpenSqlitePrefsBackend(kDataDir); }

void AfterFrame(engine::PrefsStore& store) {
    const uint64_t committed = store.CommittedFrame();
    const uint64_t batches = engine::AnalyticsStore::WrittenBatches();
    if (committed <= g_requested && batches == g_analyticsBatches) return;
    g_requested = std::max(g_requested, committed);
    g_analyticsBatches = batches;
    JsSave(static_cast<double>(g_requested));
}

void SaveNow() {
    g_analyticsBatches = engine::AnalyticsStore::WrittenBatches();
    JsSave(static_cast<double>(g_requested));
}

}  // namespace web
