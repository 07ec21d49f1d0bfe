#include "calendar/CalendarCache.h"

#include <atomic>
#include <bit>
#include <cstddef>
#include <mutex>
#include <unordered_map>

namespace calendar_cache {
namespace {

std::atomic<bool> enabled{true};

// A locked map from the exact bits of a double key. Emptied when full: the working set of a
// program run (the years of the cases at hand) is far below the bound.
template <class V>
class Kept {
 public:
  explicit Kept(size_t limit) : limit_(limit) {}
  bool Find(double key, V* out) {
    if (!enabled.load(std::memory_order_relaxed)) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = map_.find(std::bit_cast<uint64_t>(key));
    if (it == map_.end()) return false;
    *out = it->second;
    return true;
  }
  void Keep(double key, const V& value) {
    if (!enabled.load(std::memory_order_relaxed)) return;
    std::lock_guard<std::mutex> lock(mutex_);
    if (map_.size() >= limit_) map_.clear();
    map_.insert_or_assign(std::bit_cast<uint64_t>(key), value);
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    map_.clear();
  }

 private:
  size_t limit_;
  std::mutex mutex_;
  std::unordered_map<uint64_t, V> map_;
};

// About 300 KB, 200 KB and 600 KB at their bounds.
Kept<TYearLayout>& layouts() {
  static Kept<TYearLayout> k(1024);
  return k;
}
Kept<int32_t>& solsticeDays() {
  static Kept<int32_t> k(4096);
  return k;
}
Kept<double>& termMoments() {
  static Kept<double> k(16384);
  return k;
}

}  // namespace

void SetEnabled(bool on) { enabled.store(on); }
bool Enabled() { return enabled.load(); }

void Clear() {
  layouts().Clear();
  solsticeDays().Clear();
  termMoments().Clear();
}

bool FindLayout(double W, TYearLayout* out) { return layouts().Find(W, out); }
void KeepLayout(double W, const TYearLayout& layout) { layouts().Keep(W, layout); }
bool FindSolsticeDay(double W, int32_t* day) { return solsticeDays().Find(W, day); }
void KeepSolsticeDay(double W, int32_t day) { solsticeDays().Keep(W, day); }
bool FindTermMoment(double W, double* jd) { return termMoments().Find(W, jd); }
void KeepTermMoment(double W, double jd) { termMoments().Keep(W, jd); }

}  // namespace calendar_cache
