#include "pagegen/public/public_tree.h"

#include <malloc.h>

#include <algorithm>
#include <array>
#include <bit>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>

#include "gedcom/unicode.h"
#include "pagegen/public/file_names.h"
#include "pagegen/public/living.h"
#include "pagegen/public/public_text.h"

namespace pagegen {

namespace {

// The public tree's records are copies of those read, not the same blocks
// moved, each made on the thread that read its record (a large file is read
// in two parts, one a thread), and the records read are
// let go a share of them at a time: the public records made next take
// the room they held again, and what is left whole is given back to the
// system, where a record moved out of them would keep the pages among
// them, and records read on another thread than the one that copies them
// would stay beside the copies until the last share.
// The pointers as written are not copied (but a person's FAMS, which
// order more than one union), nor the events, which are made public from
// the records read.
gedcom::Person Fresh(gedcom::Person& read) {
    gedcom::List<gedcom::Event> events = std::move(read.events), occupations = std::move(read.occupations);
    gedcom::List<std::string> parentRefs = std::move(read.parentRefs), spouseRefs;
    if (read.spouseFamilies.size() <= 1) spouseRefs = std::move(read.spouseRefs);
    gedcom::Person copy = read;
    read.events = std::move(events);
    read.occupations = std::move(occupations);
    read.parentRefs = std::move(parentRefs);
    if (!spouseRefs.empty()) read.spouseRefs = std::move(spouseRefs);
    return copy;
}

gedcom::Family Fresh(gedcom::Family& read) {
    gedcom::List<gedcom::Event> events = std::move(read.events);
    gedcom::List<std::string> childRefs = std::move(read.childRefs);
    gedcom::Family copy = read;
    read.events = std::move(events);
    read.childRefs = std::move(childRefs);
    return copy;
}

// Lets go of records[from, to), then gives the room left whole back to
// the system.
template <typename T>
void LetGo(std::vector<T>& records, std::size_t from, std::size_t to, bool trim = true) {
    for (std::size_t i = from; i < to; ++i) records[i] = T();
    if (trim) malloc_trim(0);
}

void MakePublic(std::string& text) { MakeTextPublic(text); }
void MakePublic(gedcom::Text& text) { MakeTextPublic(text); }

// Gives a list's room back: what was moved out of it is not held twice.
template <typename T>
void Release(std::vector<T>& v) {
    std::vector<T>().swap(v);
}
template <typename T>
void Release(gedcom::List<T>& v) {
    v.clear();
}

void MakePublic(gedcom::List<gedcom::Media>& media) {
    for (gedcom::Media& m : media) MakePublic(m.title);
}

void MakePublic(gedcom::List<gedcom::Citation>& citations) {
    for (gedcom::Citation& c : citations) {
        MakePublic(c.page);
        MakePublic(c.text);
    }
}

// An age as GEDCOM writes it ("42y 3m", "< 1y", "CHILD") in French.
std::string AgeText(std::string_view age) {
    if (age.empty()) return std::string();
    std::string upper(age);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (upper == "CHILD") return "enfant";
    if (upper == "INFANT") return "nourrisson";
    if (upper == "STILLBORN") return "mort-né";
    std::string out;
    std::size_t i = 0;
    while (i < upper.size() && upper[i] == ' ') ++i;
    if (i < upper.size() && (upper[i] == '<' || upper[i] == '>')) {
        out = upper[i] == '<' ? "moins de " : "plus de ";
        ++i;
    }
    bool any = false;
    while (i < upper.size()) {
        while (i < upper.size() && upper[i] == ' ') ++i;
        std::size_t start = i;
        while (i < upper.size() && upper[i] >= '0' && upper[i] <= '9') ++i;
        if (i == start || i == upper.size()) break;
        std::string n = upper.substr(start, i - start);
        const char* unit = upper[i] == 'Y'   ? (n == "1" ? " an" : " ans")
                           : upper[i] == 'M' ? " mois"
                           : upper[i] == 'W' ? (n == "1" ? " semaine" : " semaines")
                           : upper[i] == 'D' ? (n == "1" ? " jour" : " jours")
                                             : nullptr;
        if (!unit) break;
        ++i;
        if (any) out += ' ';
        out += n + unit;
        any = true;
    }
    // Not as GEDCOM writes an age: as written, through the rule on texts.
    if (!any || i < upper.size()) return PublicText(age);
    return out;
}

// A stable sort that, for the few elements a record's list holds, takes
// no room of its own (std::stable_sort asks for a buffer each time).
template <typename T, typename Less>
void StableSort(T* begin, T* end, Less less) {
    if (end - begin > 16) {
        std::stable_sort(begin, end, less);
        return;
    }
    for (T* i = begin + (begin != end); i < end; ++i) {
        if (!less(*i, *(i - 1))) continue;
        T moved = std::move(*i);
        T* j = i;
        for (; j > begin && less(moved, *(j - 1)); --j) *j = std::move(*(j - 1));
        *j = std::move(moved);
    }
}

// The order key of a date; undated is after every date.
long DateKey(const PublicEvent& e) { return e.dated() ? e.orderKey() : gedcom::kOpenEnded; }

// The events as they may be shown, in date order, those without a date
// after, each group in file order.
gedcom::List<PublicEvent> PublicEvents(const gedcom::List<gedcom::Event>& events) {
    gedcom::List<PublicEvent> out;
    out.reserve(events.size());
    for (const gedcom::Event& e : events) out.emplace_back(e);
    StableSort(out.begin(), out.end(),
               [](const PublicEvent& a, const PublicEvent& b) { return DateKey(a) < DateKey(b); });
    return out;
}

// The tags of the events the reader keeps, then OCCU (the order of
// gedcom::EventTagIndex): an event holds the index of its own. Each with
// its label.
struct KnownTags {
    std::vector<std::string_view> tags;
    std::vector<const char*> labels;
};

const KnownTags& Known() {
    static const KnownTags known = [] {
        KnownTags k;
        k.tags = gedcom::EventTags();
        k.tags.push_back("OCCU");
        for (std::string_view t : k.tags) k.labels.push_back(EventLabel(t));
        return k;
    }();
    return known;
}
constexpr std::uint8_t kOwnTag = 255;  // not among the known tags: in the event's details

long BirthKey(const PublicPerson& p) {
    for (const char* tag : {"BIRT", "CHR", "BAPM"})
        for (const PublicEvent& e : p.events)
            if (e.tag() == tag)
                if (long k = DateKey(e); k != gedcom::kOpenEnded) return k;
    return gedcom::kOpenEnded;
}

// Children in birth order, the undated ones after, in the family's order.
void SortChildren(gedcom::List<int>& children, const std::vector<long>& birth) {
    StableSort(children.begin(), children.end(), [&](int a, int b) { return birth[a] < birth[b]; });
}

// The date a union is ordered by: its marriage, failing that its first
// dated event.
long UnionKey(const PublicFamily& f) {
    for (const PublicEvent& e : f.events)
        if (e.tag() == "MARR" && e.dated()) return e.orderKey();
    for (const PublicEvent& e : f.events)
        if (e.dated()) return e.orderKey();
    return gedcom::kOpenEnded;
}

// A person's unions in the order of their own FAMS lines (those the
// families alone name after), then the dated ones sorted by date among the
// places they hold, the undated ones left where that order puts them.
void SortUnions(gedcom::Person& p, const std::vector<long>& key, const gedcom::Tree& tree) {
    gedcom::List<int>& unions = p.spouseFamilies;
    auto line = [&](int family) {
        for (std::size_t i = 0; i < p.spouseRefs.size(); ++i)
            if (tree.FindFamily(p.spouseRefs[i]) == family) return i;
        return p.spouseRefs.size();
    };
    std::vector<std::size_t> lines(unions.size());
    for (std::size_t i = 0; i < unions.size(); ++i) lines[i] = line(unions[i]);
    std::vector<std::size_t> order(unions.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return lines[a] < lines[b]; });
    gedcom::List<int> own;
    for (std::size_t i : order) own.push_back(unions[i]);
    std::vector<std::size_t> places;
    std::vector<int> dated;
    for (std::size_t i = 0; i < own.size(); ++i)
        if (key[own[i]] != gedcom::kOpenEnded) {
            places.push_back(i);
            dated.push_back(own[i]);
        }
    std::stable_sort(dated.begin(), dated.end(), [&](int a, int b) { return key[a] < key[b]; });
    for (std::size_t i = 0; i < places.size(); ++i) own[places[i]] = dated[i];
    unions = std::move(own);
}

// The public copies of the families [from, to), but their files' names,
// then the records read let go.
void CopyFamilies(gedcom::Tree& tree, PublicTree& out, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
        PublicFamily& f = out.families[i];
        f.record = Fresh(tree.families[i]);
        MakePublic(f.record.citations);
        MakePublic(f.record.media);
        f.pictures.resize(f.record.media.size());
        f.events = PublicEvents(tree.families[i].events);
    }
    LetGo(tree.families, from, to);
}

// The people to copy, in runs taken by two threads: each takes the next
// run of its own part (the people it read), then, once its part is done,
// the last one of the other's, so that neither waits while people are left.
class PeopleRuns {
public:
    static constexpr std::size_t kRun = 512;
    // Part 0 is [0, cut), part 1 [cut, people).
    PeopleRuns(std::size_t cut, std::size_t people) : next_{0, cut}, end_{cut, people} {}

    // The next run [from, to) for part's thread; false when none is left.
    bool Take(int part, std::size_t& from, std::size_t& to) {
        std::lock_guard lock(mutex_);
        if (next_[part] < end_[part]) {
            from = next_[part];
            to = std::min(from + kRun, end_[part]);
            next_[part] = to;
            return true;
        }
        int other = 1 - part;
        if (next_[other] == end_[other]) return false;
        to = end_[other];
        from = to - std::min(kRun, to - next_[other]);
        end_[other] = from;
        return true;
    }

private:
    std::mutex mutex_;
    std::array<std::size_t, 2> next_, end_;
};

// The public copy of person i, but their file's name.
void CopyPerson(gedcom::Tree& tree, PublicTree& out, std::size_t i) {
    PublicPerson& p = out.people[i];
    gedcom::Person& read = tree.people[i];
    p.record = Fresh(read);
    gedcom::Person& r = p.record;
    MakePublic(r.given);
    MakePublic(r.surname);
    MakePublic(r.suffix);
    MakePublic(r.title);
    MakePublic(r.nickname);
    for (gedcom::OtherName& n : r.otherNames)
        for (gedcom::Text* t : {&n.given, &n.surname, &n.suffix, &n.type}) MakePublic(*t);
    MakePublic(r.media);
    MakePublic(r.citations);
    p.events = PublicEvents(read.events);
    p.occupations = PublicEvents(read.occupations);
    p.pictures.resize(r.media.size());
}

// The public copies of the people of the runs that part's thread takes,
// the records read let go a run at a time, the room left whole given back
// a share at a time.
void CopyPeople(gedcom::Tree& tree, PublicTree& out, PeopleRuns& runs, int part) {
    const std::size_t share = std::max<std::size_t>(out.people.size() / 32, 4096);
    std::size_t copied = 0, from = 0, to = 0;
    while (runs.Take(part, from, to)) {
        for (std::size_t i = from; i < to; ++i) CopyPerson(tree, out, i);
        bool trim = (copied += to - from) >= share;
        if (trim) copied = 0;
        LetGo(tree.people, from, to, trim);
    }
    malloc_trim(0);
}

// A thread of its own for the second part of the tree: it reads that part,
// then makes its public copies, so that the room of the records it read is
// taken again by the copies (each thread allocates from room of its own).
class SecondThread {
public:
    SecondThread() : thread_([this] { Work(); }) {}
    ~SecondThread() {
        {
            std::lock_guard lock(mutex_);
            ending_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    SecondThread(const SecondThread&) = delete;
    SecondThread& operator=(const SecondThread&) = delete;

    // job, run on the thread after those given before.
    std::future<void> Run(std::function<void()> job) {
        std::packaged_task<void()> task(std::move(job));
        std::future<void> result = task.get_future();
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(task));
        }
        changed_.notify_all();
        return result;
    }

private:
    void Work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return ending_ || !jobs_.empty(); });
            if (jobs_.empty()) return;
            std::packaged_task<void()> task = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            task();
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::packaged_task<void()>> jobs_;
    bool ending_ = false;
    std::thread thread_;  // last: it starts once the rest is made
};

// Waits for a job of the second thread, whatever happens on this one
// meanwhile: the job works on what this one holds.
class Awaited {
public:
    Awaited() = default;
    explicit Awaited(std::future<void> job) : job_(std::move(job)) {}
    ~Awaited() {
        if (job_.valid()) job_.wait();
    }
    Awaited(const Awaited&) = delete;
    Awaited& operator=(const Awaited&) = delete;
    // The job to wait for, once none is.
    void Set(std::future<void> job) { job_ = std::move(job); }
    void Get() {
        if (job_.valid()) job_.get();
    }

private:
    std::future<void> job_;
};

// The public tree, made in out, the records from secondPeople and
// secondFamilies on made public on second (when there is one) while this
// thread makes the others. made: the room of out's people and families
// being made on second, waited for before they are copied.
void Publish(gedcom::Tree&& tree, int currentYear, SecondThread* second, std::size_t secondPeople,
             std::size_t secondFamilies, PublicTree& out, Awaited& made);

}  // namespace

PublicEvent::PublicEvent(const gedcom::Event& e)
    : place(e.place.view()), notes(e.notes), citations(e.citations), media(e.media) {
    const KnownTags& known = Known();
    int knownAt = gedcom::EventTagIndex(e.tag());
    tag_ = knownAt < 0 ? kOwnTag : static_cast<std::uint8_t>(knownAt);
    std::array<gedcom::Text, kDetails> d;
    if (tag_ == kOwnTag) d[kTag] = e.tag();
    const char* standard = tag_ == kOwnTag ? EventLabel(d[kTag]) : known.labels[tag_];
    // What an EVEN or a FACT is, is its label; any other event's type is
    // told beside it. The standard labels hold nothing to take out.
    bool named = (tag() == "EVEN" || tag() == "FACT") && !e.type().empty();
    if (named) {
        gedcom::Text label = e.type();
        MakePublic(label);
        if (label != standard) {
            flags_ |= kOwnLabel;
            d[kLabel] = std::move(label);
        }
    } else {
        d[kType] = e.type().view();
    }
    MakePublic(d[kType]);
    d[kCause] = e.cause().view();
    MakePublic(d[kCause]);
    d[kAge] = AgeText(e.age());
    d[kValue] = e.value().view();
    MakePublic(d[kValue]);
    d[kLatitude] = e.latitude().view();
    d[kLongitude] = e.longitude().view();
    // The reader has tidied the place already (gedcom::TidyPlace).
    MakePublic(place);
    MakePublic(citations);
    MakePublic(media);
    pictures.resize(media.size());
    if (!e.date.empty()) {
        flags_ |= kHasDate;
        gedcom::CommonDateForm common;
        gedcom::DateView when;
        if (PublicDate(e.date, when, &common)) {
            flags_ |= kCommonDate;
            qualifier_ = common.qualifier;
            day_ = common.day;
            month_ = common.month;
        } else {
            d[kDateText] = std::move(when.text);
            d[kDateYear] = std::move(when.year);
        }
        if (when.dated) flags_ |= kDated;
        if (when.hidden) flags_ |= kHidden;
        orderKey_ = when.orderKey;
        latestYear_ = static_cast<std::int32_t>(when.latestYear);
        yearNumber_ = when.yearNumber;
    }
    std::size_t count = 0;
    for (std::size_t k = 0; k < kDetails; ++k) count += !d[k].empty();
    if (count == 0) return;
    details_.reserve(count);
    for (std::size_t k = 0; k < kDetails; ++k)
        if (!d[k].empty()) {
            has_ = static_cast<std::uint16_t>(has_ | 1u << k);
            details_.push_back(std::move(d[k]));
        }
}

gedcom::DateView PublicEvent::when() const {
    if (flags_ & kCommonDate) return gedcom::CommonDateView({qualifier_, day_, month_, yearNumber_});
    gedcom::DateView view;
    view.text = Detail(kDateText);
    view.year = Detail(kDateYear);
    view.yearNumber = yearNumber_;
    view.hidden = flags_ & kHidden;
    view.dated = flags_ & kDated;
    view.orderKey = orderKey_;
    view.latestYear = latestYear_;
    return view;
}

const gedcom::Text& PublicEvent::Detail(enum Detail d) const {
    static const gedcom::Text none;
    if (!(has_ & 1u << d)) return none;
    return details_[static_cast<std::size_t>(std::popcount(static_cast<unsigned>(has_ & ((1u << d) - 1))))];
}

std::string_view PublicEvent::tag() const { return tag_ == kOwnTag ? Detail(kTag).view() : Known().tags[tag_]; }

std::string_view PublicEvent::label() const {
    if (flags_ & kOwnLabel) return Detail(kLabel).view();
    return tag_ == kOwnTag ? EventLabel(Detail(kTag)) : Known().labels[tag_];
}

gedcom::DateView PublicDate(std::string_view value) {
    gedcom::DateView view;
    PublicDate(value, view, nullptr);
    return view;
}

bool PublicDate(std::string_view value, gedcom::DateView& view, gedcom::CommonDateForm* common) {
    if (gedcom::InterpretDate(value, kLastShownYear, view, common)) return true;
    // A date not read as one, or a phrase, is shown as written, an
    // underscore as the blank it stands for ("28_OCT 1805").
    if (view.text.find('_') != std::string_view::npos) {
        std::string text(view.text);
        std::replace(text.begin(), text.end(), '_', ' ');
        view.text = text;
    }
    return false;
}

PublicTree ReadPublicTree(std::string& bytes, int currentYear, gedcom::ReadProgress progress, void* context) {
    gedcom::TwoPartReading reading(bytes);
    std::unique_ptr<SecondThread> second;
    std::future<void> read;
    if (reading.twoParts()) {
        try {
            second = std::make_unique<SecondThread>();
            read = second->Run([&reading] { reading.ReadSecond(); });
        } catch (const std::system_error&) {
            // No thread to be had: one after the other.
            second.reset();
            reading.ReadSecond();
        }
    }
    PublicTree out;
    // The file's bytes are let go once both parts are read, and the public
    // records' room is made in theirs on the second thread while this one
    // joins the parts.
    Awaited made;
    auto counted = [&](std::size_t people, std::size_t families) {
        std::string().swap(bytes);
        if (second)
            made.Set(second->Run([&out, people, families] {
                out.people.resize(people);
                out.families.resize(families);
            }));
    };
    gedcom::Tree tree = reading.ReadFirst(progress, context, counted);
    if (read.valid()) read.get();
    std::string().swap(bytes);
    Publish(std::move(tree), currentYear, second.get(), reading.secondPeople(), reading.secondFamilies(), out, made);
    return out;
}

PublicTree MakePublicTree(const gedcom::Tree& tree, int currentYear) {
    return MakePublicTree(gedcom::Tree(tree), currentYear);
}

PublicTree MakePublicTree(gedcom::Tree&& tree, int currentYear) {
    PublicTree out;
    Awaited made;
    Publish(std::move(tree), currentYear, nullptr, 0, 0, out, made);
    return out;
}

namespace {

void Publish(gedcom::Tree&& tree, int currentYear, SecondThread* second, std::size_t secondPeople,
             std::size_t secondFamilies, PublicTree& out, Awaited& made) {
    FileNamer personNames, familyNames, sourceNames({"INDEX"});
    personNames.Reserve(tree.people.size());
    familyNames.Reserve(tree.families.size());
    sourceNames.Reserve(tree.sources.size());
    if (!second) {
        secondPeople = tree.people.size();
        secondFamilies = tree.families.size();
    }
    // The people each thread read, copied on it, then those left of the
    // other's: see PeopleRuns.
    PeopleRuns runs(secondPeople, tree.people.size());
    std::future<void> secondJob;
    if (second) {
        secondJob = second->Run([&tree, &out, &runs, secondFamilies] {
            CopyFamilies(tree, out, secondFamilies, tree.families.size());
            CopyPeople(tree, out, runs, 1);
        });
    }
    Awaited secondCopies(std::move(secondJob));
    // What the people's blocks lie among goes first, then the people a
    // share at a time: see Fresh.
    // A long note is a block of its own (or a mapping): moved, not copied.
    constexpr std::size_t kLongNote = 64 * 1024;
    out.notes.reserve(tree.notes.size());
    for (std::string& n : tree.notes) out.notes.push_back(n.size() < kLongNote ? std::string(n) : std::move(n));
    LetGo(tree.notes, 0, tree.notes.size());
    // The room of the people and the families: made on the second thread
    // when there is one, before its copies.
    made.Get();
    if (!second) {
        out.people.resize(tree.people.size());
        out.families.resize(tree.families.size());
    }
    CopyFamilies(tree, out, 0, secondFamilies);
    out.sources.resize(tree.sources.size());
    for (std::size_t i = 0; i < out.sources.size(); ++i) {
        PublicSource& s = out.sources[i];
        s.record = tree.sources[i];
        for (gedcom::Text* t : {&s.record.title, &s.record.author, &s.record.publication, &s.record.abbreviation,
                                &s.record.text, &s.record.repository})
            MakePublic(*t);
        MakePublic(s.record.media);
        s.pictures.resize(s.record.media.size());
        s.file = sourceNames.Claim(SafeStem(s.record.id)) + ".htm";
    }
    LetGo(tree.sources, 0, tree.sources.size());
    for (auto& [note, media] : tree.noteMedia) {
        NotePictures& n = out.notePictures[note];
        n.media = media;
        MakePublic(n.media);
        n.pictures.resize(n.media.size());
    }
    tree.noteMedia.clear();
    CopyPeople(tree, out, runs, 0);
    secondCopies.Get();
    // The files' names, each kind in the order of its records: the
    // families' (and the notes made public) on the second thread while
    // this one names the people.
    auto familiesNamed = [&] {
        for (PublicFamily& f : out.families) f.file = familyNames.Claim(SafeStem(f.record.id)) + ".htm";
        for (std::string& n : out.notes) MakePublic(n);
    };
    Awaited secondNames;
    if (second) secondNames.Set(second->Run(familiesNamed));
    for (PublicPerson& p : out.people) p.file = personNames.Claim(SafeStem(p.record.id)) + ".htm";
    if (second) secondNames.Get();
    else familiesNamed();
    Release(tree.people);
    Release(tree.families);
    Release(tree.sources);

    std::vector<long> birth(out.people.size());
    for (std::size_t i = 0; i < birth.size(); ++i) birth[i] = BirthKey(out.people[i]);
    for (PublicFamily& f : out.families) SortChildren(f.record.children, birth);
    std::vector<long> unionKey(out.families.size());
    for (std::size_t i = 0; i < unionKey.size(); ++i) unionKey[i] = UnionKey(out.families[i]);
    for (PublicPerson& p : out.people)
        if (p.record.spouseFamilies.size() > 1) SortUnions(p.record, unionKey, tree);
    // The pointers as written have been followed: the links are what the
    // pages read.
    for (PublicPerson& p : out.people) {
        Release(p.record.parentRefs);
        Release(p.record.spouseRefs);
    }
    for (PublicFamily& f : out.families) Release(f.record.childRefs);

    std::vector<bool> living = LivingPeople(out, currentYear);
    for (std::size_t i = 0; i < living.size(); ++i) out.people[i].living = living[i];
    for (PublicFamily& f : out.families)
        for (int spouse : {f.record.husband, f.record.wife})
            if (spouse != gedcom::kNone && out.people[spouse].living) f.shown = false;
    // What is left of the tree read is let go, and the room that the
    // records read held among those made here is given back to the system:
    // the pages are made from this tree alone.
    tree = gedcom::Tree();
    malloc_trim(0);
}

// The parts of a name in their order, a blank between those given.
std::string Joined(std::initializer_list<std::string> parts) {
    std::string name;
    for (const std::string& part : parts) {
        if (part.empty()) continue;
        if (!name.empty()) name += ' ';
        name += part;
    }
    return name.empty() ? std::string("(sans nom)") : name;
}

// A word of a surname that is a particle as written: up to three small
// letters ("de", "von", "a"), or up to two before an apostrophe ("d'").
bool SmallWord(std::string_view w) {
    if (w.empty() || w.size() > 3) return false;
    for (char c : w)
        if (c < 'a' || c > 'z') return false;
    return true;
}

}  // namespace

std::string ShownSurname(std::string_view surname) {
    std::string out;
    std::size_t from = 0;
    while (from < surname.size()) {
        std::size_t end = surname.find(' ', from);
        bool last = end == std::string_view::npos;
        std::string_view word = surname.substr(from, last ? std::string_view::npos : end - from);
        std::size_t apostrophe = word.find('\'');
        std::size_t typographic = word.find("\xE2\x80\x99");
        std::size_t cut = std::min(apostrophe, typographic);
        if (!last && SmallWord(word)) {
            out += word;
        } else if (cut != std::string_view::npos && cut < word.size() - 1 && SmallWord(word.substr(0, cut))) {
            std::size_t rest = cut + (cut == apostrophe ? 1 : 3);
            out += word.substr(0, rest);
            out += gedcom::UpperText(word.substr(rest));
        } else {
            out += gedcom::UpperText(word);
        }
        if (last) break;
        out += ' ';
        from = end + 1;
    }
    return out;
}

std::string DisplayName(const gedcom::Person& p) { return Joined({p.given, ShownSurname(p.surname), p.suffix}); }

std::string ListName(const gedcom::Person& p) { return Joined({ShownSurname(p.surname), p.given, p.suffix}); }

std::string OtherNameText(const gedcom::OtherName& n) {
    static const std::unordered_map<std::string_view, const char*> types = {
        {"aka", "aussi nommé ainsi"},     {"birth", "nom de naissance"}, {"immigrant", "nom d'immigration"},
        {"maiden", "nom de jeune fille"}, {"married", "nom marital"},    {"religious", "nom de religion"}};
    std::string text = Joined({n.given, ShownSurname(n.surname), n.suffix});
    if (n.type.empty()) return text;
    std::string lower = n.type;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    auto it = types.find(lower);
    return text + " (" + (it != types.end() ? std::string(it->second) : n.type.str()) + ")";
}

const char* EventLabel(std::string_view tag) {
    static const std::unordered_map<std::string_view, const char*> labels = {
        {"BIRT", "Naissance"},
        {"CHR", "Baptême"},
        {"BAPM", "Baptême"},
        {"DEAT", "Décès"},
        {"BURI", "Inhumation"},
        {"CREM", "Crémation"},
        {"ADOP", "Adoption"},
        {"BARM", "Bar-mitsva"},
        {"BASM", "Bat-mitsva"},
        {"BLES", "Bénédiction"},
        {"CHRA", "Baptême d'adulte"},
        {"CONF", "Confirmation"},
        {"FCOM", "Première communion"},
        {"ORDN", "Ordination"},
        {"NATU", "Naturalisation"},
        {"EMIG", "Émigration"},
        {"IMMI", "Immigration"},
        {"CENS", "Recensement"},
        {"PROB", "Homologation du testament"},
        {"WILL", "Testament"},
        {"GRAD", "Diplôme"},
        {"RETI", "Retraite"},
        {"EVEN", "Événement"},
        {"FACT", "Fait"},
        {"RESI", "Résidence"},
        {"EDUC", "Études"},
        {"RELI", "Religion"},
        {"TITL", "Titre"},
        {"NATI", "Nationalité"},
        {"CAST", "Rang"},
        {"DSCR", "Description"},
        {"PROP", "Biens"},
        {"NCHI", "Nombre d'enfants"},
        {"NMR", "Nombre de mariages"},
        {"MARR", "Mariage"},
        {"DIV", "Divorce"},
        {"DIVF", "Demande de divorce"},
        {"ENGA", "Fiançailles"},
        {"MARB", "Publication des bans"},
        {"MARC", "Contrat de mariage"},
        {"MARL", "Autorisation de mariage"},
        {"MARS", "Convention de mariage"},
        {"ANUL", "Annulation du mariage"},
    };
    auto it = labels.find(tag);
    return it == labels.end() ? "" : it->second;
}

}  // namespace pagegen
