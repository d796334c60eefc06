/*
 * Tests how GPU load is computed from Windows performance counter (PDH) items, and the query that
 * fetches them. The first tests pass hand-built item arrays straight to the calculation: values
 * are summed by engine type and the largest sum wins. The others run the counter against a fake
 * PDH port that returns scripted statuses and records the order of calls. The first successful
 * read only sets a baseline, and later reads collect, ask for the size, then fetch the items.
 */
#include <gtest/gtest.h>

#include <deque>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "records/gpu_counter.h"
#include "records/little_endian.h"

namespace mirabex::hal::records {
namespace {

// An absent name becomes a null pointer in the array.
struct Item {
    std::optional<std::u16string> name;
    std::uint32_t status = 0;
    double value = 0.0;
};

// Builds the item array the way PDH lays it out: names are pointers into strings we own.
class ItemArray {
public:
    // The stored addresses point into the strings of items_, and short strings live inside the
    // string object itself. A copied ItemArray would therefore still point at the strings of its
    // source, so build it in place, as the emplace calls below do.
    explicit ItemArray(std::vector<Item> items) : items_(std::move(items)) {
        bytes_.assign(items_.size() * pdh_item_size, 0);
        for (std::size_t i = 0; i < items_.size(); ++i) {
            const auto at = i * pdh_item_size;
            const auto address = items_[i].name ? reinterpret_cast<std::uintptr_t>(items_[i].name->c_str()) : 0;
            store_le(std::span(bytes_), at, static_cast<std::uint64_t>(address));
            // The status takes 4 bytes after the 8-byte name pointer. The value starts at 16,
            // leaving 4 bytes of padding as the alignment of a double requires.
            store_le(std::span(bytes_), at + 8, items_[i].status);
            store_le(std::span(bytes_), at + 16, items_[i].value);
        }
    }
    std::span<const std::uint8_t> bytes() const { return bytes_; }
    std::uint32_t count() const { return static_cast<std::uint32_t>(items_.size()); }

private:
    std::vector<Item> items_;
    std::vector<std::uint8_t> bytes_;
};

// The pid is written as a single digit, so only 0 to 9 give a valid name.
std::u16string engine(std::u16string_view type, int pid = 1) {
    return u"pid_" + std::u16string(1, static_cast<char16_t>(u'0' + pid)) + u"_luid_0x0_phys_0_eng_0_engtype_" +
           std::u16string(type);
}

TEST(GpuEngineLoad, BusiestEngineTypeWins) {
    struct Case {
        const char* what;
        std::vector<Item> items;
        double expected;
    };
    // The first row sums two 3D processes, 30 + 25 = 55, ahead of Copy at 40. With two markers the
    // last one names the type, so Video gets 20 + 20 = 40. Items without a marker, named or not,
    // share one group: 35 + 35 = 70 beats 60. Statuses 0 and 1 are usable and 2 is not. The result
    // is kept between 0 and 100, and a NaN does not stop Copy from winning.
    const Case cases[] = {
        {"sums per type", {{engine(u"3D", 1), 0, 30}, {engine(u"3D", 2), 1, 25}, {engine(u"Copy"), 0, 40}}, 55},
        {"last marker", {{u"engtype_3D_engtype_Video", 0, 20}, {engine(u"Video"), 0, 20}, {engine(u"3D"), 0, 30}}, 40},
        {"no marker counts as a type", {{u"odd", 0, 35}, {std::nullopt, 0, 35}, {engine(u"3D"), 0, 60}}, 70},
        {"bad status skipped", {{engine(u"3D"), 2, 90}, {engine(u"3D"), 0, 10}}, 10},
        {"capped", {{engine(u"3D"), 0, 80}, {engine(u"3D"), 0, 70}}, 100},
        {"raised to zero", {{engine(u"3D"), 0, -5}}, 0},
        {"nan passed over",
         {{engine(u"3D"), 0, std::numeric_limits<double>::quiet_NaN()}, {engine(u"Copy"), 0, 12}},
         12},
    };
    for (const Case& c : cases) {
        const ItemArray items(c.items);
        auto load = busiest_engine_load(items.bytes(), items.count());
        ASSERT_TRUE(load.ok()) << c.what;
        EXPECT_DOUBLE_EQ(*load, c.expected) << c.what;
    }
}

TEST(GpuEngineLoad, NoUsableItem) {
    // With every item rejected the answer is an error, not a load of 0.
    const ItemArray unusable({{engine(u"3D"), 2, 50}, {engine(u"Copy"), 0xC0000BC6, 10}});
    EXPECT_EQ(busiest_engine_load(unusable.bytes(), unusable.count()).error(),
              HalError::unavailable("aucun moteur GPU actif"));
    // The count PDH returns never lets the walk leave the buffer.
    const ItemArray one({{engine(u"3D"), 0, 50}});
    // The count claims 40 items but the bytes hold one, so only that one is read.
    EXPECT_DOUBLE_EQ(*busiest_engine_load(one.bytes(), 40), 50);
    EXPECT_EQ(busiest_engine_load(one.bytes(), 0).error(), HalError::unavailable("aucun moteur GPU actif"));
}

// Stands in for PDH. Tests set the statuses and items it returns, then read the recorded calls to
// check the order of operations.
class FakePdh final : public PdhPort {
public:
    std::uint32_t open_status = 0, add_status = 0, baseline_status = 0;
    std::deque<std::uint32_t> collect_statuses;  // after the baseline
    // Asking for the size normally answers "more data", so that is the default here rather than 0.
    std::uint32_t sizing_status = pdh_more_data, sizing_size = 0, fill_status = 0;
    std::optional<ItemArray> items;
    bool throw_on_collect = false;

    std::vector<std::string> calls;
    std::uint32_t last_fill_size = 0;
    std::uintptr_t next_handle = 100;

    std::uint32_t open_query(std::uintptr_t& query) override {
        calls.push_back("open");
        // Every call hands out a new nonzero handle, even when the status reports a failure, so
        // the counter must go by the status.
        query = ++next_handle;
        return open_status;
    }
    std::uint32_t add_english_counter(std::uintptr_t, std::u16string_view path, std::uintptr_t& counter) override {
        calls.push_back("add");
        EXPECT_EQ(path, u"\\GPU Engine(*)\\Utilization Percentage");
        counter = ++next_handle;
        return add_status;
    }
    std::uint32_t collect_query_data(std::uintptr_t) override {
        calls.push_back("collect");
        // Thrown before the baseline flag or the queued statuses change, so the fake carries on
        // normally once this is switched off.
        if (throw_on_collect) throw std::runtime_error("driver fault");
        // The flag is set only by a baseline that succeeds. After a failed one, the next collect
        // is again treated as the baseline and leaves the queue untouched.
        if (!baseline_taken_) {
            baseline_taken_ = baseline_status == 0;
            return baseline_status;
        }
        if (collect_statuses.empty()) return 0;
        const auto status = collect_statuses.front();
        collect_statuses.pop_front();
        return status;
    }
    std::uint32_t get_formatted_counter_array(std::uintptr_t, std::uint32_t format, std::uint32_t& size,
                                              std::uint32_t& count, std::uint8_t* buffer) override {
        EXPECT_EQ(format, pdh_fmt_double);
        // A null buffer marks the sizing call, which must come in with a size of 0. Any other
        // pointer marks the call that fetches the items.
        if (buffer == nullptr) {
            calls.push_back("size");
            EXPECT_EQ(size, 0u);
            size = sizing_size ? sizing_size : (items ? static_cast<std::uint32_t>(items->bytes().size()) : 0);
            return sizing_status;
        }
        calls.push_back("fill");
        last_fill_size = size;
        if (fill_status != 0) return fill_status;
        const auto bytes = items ? items->bytes() : std::span<const std::uint8_t>{};
        // Copies no more than the caller says its buffer can hold, even when a test announces a
        // smaller size than the items need.
        std::copy_n(bytes.begin(), std::min<std::size_t>(bytes.size(), size), buffer);
        count = items ? items->count() : 0;
        return 0;
    }
    void close_query(std::uintptr_t) override { calls.push_back("close"); }

private:
    bool baseline_taken_ = false;
};

TEST(GpuEngineCounterQuery, FirstCallTakesTheBaselineThenValuesFollow) {
    FakePdh pdh;
    pdh.items.emplace(std::vector<Item>{{engine(u"3D"), 0, 30}, {engine(u"3D"), 0, 25}, {engine(u"Copy"), 0, 40}});
    GpuEngineCounter counter(pdh);
    // Utilization is a rate between two samples, so the first read has nothing to report yet and
    // returns an error although every call succeeded.
    EXPECT_EQ(counter.read().error(), HalError::unavailable("premier relevé GPU : valeur de référence en cours"));
    EXPECT_EQ(pdh.calls, (std::vector<std::string>{"open", "add", "collect"}));

    pdh.calls.clear();
    auto load = counter.read();
    ASSERT_TRUE(load.ok()) << load.error().message;
    EXPECT_DOUBLE_EQ(*load, 55);
    EXPECT_EQ(pdh.calls, (std::vector<std::string>{"collect", "size", "fill"}));
    // The fetch must pass the size announced by the sizing call, here three items.
    EXPECT_EQ(pdh.last_fill_size, 3 * pdh_item_size);
    EXPECT_TRUE(counter.read().ok());
}

TEST(GpuEngineCounterQuery, FailedFirstStepsCloseAndStartAgain) {
    struct Case {
        // A pointer to member lets each row pick which step of the fake fails.
        std::uint32_t FakePdh::*status;
        const char* message;
        std::vector<std::string> calls;
    };
    // A query that never opened is not closed; once it is open, a failure in either of the next
    // two steps closes it.
    const Case cases[] = {
        {&FakePdh::open_status, "ouverture de la requête GPU (PDH 0xc0000bb9)", {"open"}},
        {&FakePdh::add_status, "compteur GPU indisponible (PDH 0xc0000bb9)", {"open", "add", "close"}},
        {&FakePdh::baseline_status, "relevé GPU de référence (PDH 0xc0000bb9)", {"open", "add", "collect", "close"}},
    };
    for (const Case& c : cases) {
        FakePdh pdh;
        pdh.*c.status = 0xC0000BB9;
        GpuEngineCounter counter(pdh);
        EXPECT_EQ(counter.read().error(), HalError::unavailable(c.message));
        EXPECT_EQ(pdh.calls, c.calls);
        // Once the fault is gone the next read opens a new query and takes its baseline, instead
        // of resuming halfway.
        pdh.*c.status = 0;
        pdh.calls.clear();
        EXPECT_EQ(counter.read().error().message, "premier relevé GPU : valeur de référence en cours");
        EXPECT_EQ(pdh.calls.front(), "open");
    }
}

TEST(GpuEngineCounterQuery, LaterFailuresKeepTheQuery) {
    FakePdh pdh;
    pdh.items.emplace(std::vector<Item>{{engine(u"3D"), 0, 12}});
    // The queue is used only after the baseline, so this status hits the second read.
    pdh.collect_statuses = {0x800007D5};
    GpuEngineCounter counter(pdh);
    (void)counter.read();
    EXPECT_EQ(counter.read().error(), HalError::unavailable("lecture GPU (PDH 0x800007d5)"));

    // Without a buffer, success is unexpected and handled as a failure, which is why the message
    // shows a zero status.
    pdh.sizing_status = 0;  // success instead of "more data"
    EXPECT_EQ(counter.read().error(), HalError::unavailable("relevé GPU (PDH 0x00000000)"));
    pdh.sizing_status = pdh_more_data;
    pdh.fill_status = 0xC0000BBA;
    EXPECT_EQ(counter.read().error(), HalError::unavailable("relevé GPU (PDH 0xc0000bba)"));
    pdh.fill_status = 0;
    // The first good read gives a value at once, since the baseline outlived the three failures.
    // The counts below confirm it: one open and no close.
    EXPECT_DOUBLE_EQ(*counter.read(), 12);
    EXPECT_EQ(std::count(pdh.calls.begin(), pdh.calls.end(), "open"), 1);
    EXPECT_EQ(std::count(pdh.calls.begin(), pdh.calls.end(), "close"), 0);
}

TEST(GpuEngineCounterQuery, SizeZeroStillAllocatesOneItem) {
    FakePdh pdh;
    GpuEngineCounter counter(pdh);
    (void)counter.read();
    // No items and an announced size of 0 still lead to a fetch with room for one item. A null
    // buffer would look like a second sizing call. The fetch then returns zero items, hence this
    // error.
    EXPECT_EQ(counter.read().error(), HalError::unavailable("aucun moteur GPU actif"));
    EXPECT_EQ(pdh.last_fill_size, pdh_item_size);
    // Items are 24 bytes, so 25 bytes need a buffer of two.
    pdh.sizing_size = 25;  // rounds up
    (void)counter.read();
    EXPECT_EQ(pdh.last_fill_size, 2 * pdh_item_size);
}

// Like a poisoned lock: once an exception has escaped from a read, the state of the query can no
// longer be relied on and the counter refuses to go on.
TEST(GpuEngineCounterQuery, AnExceptionPoisonsTheCounterForGood) {
    FakePdh pdh;
    GpuEngineCounter counter(pdh);
    (void)counter.read();
    pdh.throw_on_collect = true;
    EXPECT_THROW((void)counter.read(), std::runtime_error);
    // The port works again from here, so the refusals below come from the counter itself. Reading
    // twice shows that reporting the error does not clear it.
    pdh.throw_on_collect = false;
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(counter.read().error(), HalError::denied("verrou du compteur GPU empoisonné"));
}

}  // namespace
}  // namespace mirabex::hal::records
