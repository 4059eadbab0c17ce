#include "prefs.h"

#include <bit>

namespace engine {

bool PrefValue::operator==(const PrefValue& o) const {
    if (kind != o.kind) return false;
    switch (kind) {
        case Kind::Int: return i == o.i;
        // Bitwise, so a stored value always equals itself (NaN too) and
        // -0.0 vs 0.0 counts as a change worth saving.
        case Kind::Float: return std::bit_cast<uint32_t>(f) == std::bit_cast<uint32_t>(o.f);
        case Kind::Text: return s == o.s;
    }
    return false;
}

namespace {

PrefsStore* g_current = nullptr;

// Applies one frame's changes to a map, the way every backend must.
void Apply(PrefMap& map, PrefBatch& batch) {
    if (batch.eraseAll) map.clear();
    for (auto& [key, value] : batch.writes) map.insert_or_assign(std::move(key), std::move(value));
}

class MemoryBackend final : public PrefsBackend {
public:
    explicit MemoryBackend(std::shared_ptr<PrefMap> durable)
        : durable_(durable ? std::move(durable) : std::make_shared<PrefMap>()) {}
    PrefMap Load() override { return *durable_; }
    void Commit(PrefBatch batch) override {
        Apply(*durable_, batch);
        if (batch.frame > committed_) committed_ = batch.frame;
    }
    void Flush() override {}
    uint64_t CommittedFrame() const override { return committed_; }

private:
    std::shared_ptr<PrefMap> durable_;
    uint64_t committed_ = 0;
};

}  // namespace

std::unique_ptr<PrefsBackend> MakeMemoryPrefsBackend(std::shared_ptr<PrefMap> durable) {
    return std::make_unique<MemoryBackend>(std::move(durable));
}

PrefsStore::PrefsStore(std::unique_ptr<PrefsBackend> backend) : backend_(std::move(backend)) {
    if (!backend_) backend_ = MakeMemoryPrefsBackend();
    map_ = backend_->Load();
}

PrefsStore::~PrefsStore() {
    Flush();
    // A dangling current store would turn every PlayerPrefs call into a crash.
    if (g_current == this) g_current = nullptr;
}

int32_t PrefsStore::GetInt(std::string_view key, int32_t def) const {
    auto it = map_.find(key);
    return it != map_.end() && it->second.kind == PrefValue::Kind::Int ? it->second.i : def;
}

float PrefsStore::GetFloat(std::string_view key, float def) const {
    auto it = map_.find(key);
    return it != map_.end() && it->second.kind == PrefValue::Kind::Float ? it->second.f : def;
}

std::string PrefsStore::GetString(std::string_view key, std::string_view def) const {
    auto it = map_.find(key);
    if (it != map_.end() && it->second.kind == PrefValue::Kind::Text) return it->second.s;
    return std::string(def);
}

bool PrefsStore::HasKey(std::string_view key) const { return map_.find(key) != map_.end(); }

PrefsStore::Entry& PrefsStore::Slot(std::string_view key, bool& fresh) {
    auto it = map_.find(key);
    fresh = it == map_.end();
    if (fresh) it = map_.emplace(std::string(key), PrefValue{}).first;
    return *it;
}

void PrefsStore::Touch(const Entry& entry) {
    if (dirtySet_.insert(&entry).second) dirty_.push_back(&entry);
}

// Writing the value a key already holds changes nothing, so it is not
// recorded: games often set the same setting every frame.
void PrefsStore::SetInt(std::string_view key, int32_t v) {
    bool fresh;
    Entry& e = Slot(key, fresh);
    PrefValue& p = e.second;
    if (!fresh && p.kind == PrefValue::Kind::Int && p.i == v) return;
    p.kind = PrefValue::Kind::Int;
    p.i = v;
    p.f = 0.0f;
    p.s.clear();
    Touch(e);
}

void PrefsStore::SetFloat(std::string_view key, float v) {
    bool fresh;
    Entry& e = Slot(key, fresh);
    PrefValue& p = e.second;
    if (!fresh && p == PrefValue::Float(v)) return;
    p.kind = PrefValue::Kind::Float;
    p.i = 0;
    p.f = v;
    p.s.clear();
    Touch(e);
}

void PrefsStore::SetString(std::string_view key, std::string_view v) {
    bool fresh;
    Entry& e = Slot(key, fresh);
    PrefValue& p = e.second;
    if (!fresh && p.kind == PrefValue::Kind::Text && p.s == v) return;
    p.kind = PrefValue::Kind::Text;
    p.i = 0;
    p.f = 0.0f;
    p.s.assign(v);
    Touch(e);
}

void PrefsStore::DeleteAll() {
    // Writes made before this in the frame are gone with the map; the batch
    // starts with the erase and carries only what is written after it.
    map_.clear();
    if (!dirty_.empty()) {
        dirty_.clear();
        dirtySet_.clear();
    }
    eraseAll_ = true;
}

PrefBatch PrefsStore::TakeBatch(uint64_t frame) {
    PrefBatch batch;
    batch.frame = frame;
    batch.eraseAll = eraseAll_;
    batch.writes.reserve(dirty_.size());
    for (const Entry* e : dirty_) batch.writes.emplace_back(e->first, e->second);
    eraseAll_ = false;
    if (!dirty_.empty()) {
        dirty_.clear();
        dirtySet_.clear();
    }
    return batch;
}

bool PrefsStore::TakeOverLateLoad() {
    // What was played before the saved progress could be read was built on
    // an empty store; it gives way to the progress itself.
    PrefMap loaded;
    if (!backend_->TakeLateLoad(loaded)) return false;
    map_ = std::move(loaded);
    dirty_.clear();
    dirtySet_.clear();
    eraseAll_ = false;
    return true;
}

PrefBatch PrefsStore::WholeBatch(uint64_t frame) {
    PrefBatch batch = TakeBatch(frame);
    batch.eraseAll = true;
    batch.writes.assign(map_.begin(), map_.end());
    return batch;
}

void PrefsStore::EndFrame(uint64_t frame) {
    lastFrame_ = frame;
    if (TakeOverLateLoad()) return;
    if (backend_->TakeWholeStateRequest()) return backend_->Commit(WholeBatch(frame));
    if (!eraseAll_ && dirty_.empty()) return;
    backend_->Commit(TakeBatch(frame));
}

void PrefsStore::Flush() {
    // Changes made since the last EndFrame go under the last ended frame
    // number: CommittedFrame never names a frame that has not ended.
    if (eraseAll_ || !dirty_.empty()) backend_->Commit(TakeBatch(lastFrame_));
    backend_->Flush();
    if (backend_->TakeWholeStateRequest()) {
        backend_->Commit(WholeBatch(lastFrame_));
        backend_->Flush();
    }
}

uint64_t PrefsStore::CommittedFrame() const { return backend_->CommittedFrame(); }

PrefsStore* PrefsStore::Current() { return g_current; }
void PrefsStore::SetCurrent(PrefsStore* store) { g_current = store; }

int32_t PlayerPrefs::GetInt(std::string_view key, int32_t def) {
    return g_current ? g_current->GetInt(key, def) : def;
}
float PlayerPrefs::GetFloat(std::string_view key, float def) {
    return g_current ? g_current->GetFloat(key, def) : def;
}
std::string PlayerPrefs::GetString(std::string_view key, std::string_view def) {
    return g_current ? g_current->GetString(key, def) : std::string(def);
}
bool PlayerPrefs::HasKey(std::string_view key) { return g_current && g_current->HasKey(key); }
void PlayerPrefs::SetInt(std::string_view key, int32_t v) {
    if (g_current) g_current->SetInt(key, v);
}
void PlayerPrefs::SetFloat(std::string_view key, float v) {
    if (g_current) g_current->SetFloat(key, v);
}
void PlayerPrefs::SetString(std::string_view key, std::string_view v) {
    if (g_current) g_current->SetString(key, v);
}
void PlayerPrefs::DeleteAll() {
    if (g_current) g_current->DeleteAll();
}
bool PlayerPrefs::IsLoaded() { return !g_current || !g_current->Unread(); }

}  // namespace engine
