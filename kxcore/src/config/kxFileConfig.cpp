/*
 * Keeps a configuration in two linked forms: a tree of groups and entries sorted by name, for
 * lookups, and a list of the local file's text lines, for saving. The global file is parsed first
 * and the local one after it, and only local lines join the list. A write changes an entry, edits
 * or inserts its line and marks the groups up to the root dirty; Flush then writes the list out.
 * Entries and groups point at lines they don't own, so removing a line also means clearing or
 * moving those pointers. Keyed calls use kxConfigPathScope to make the right group current.
 */
#include "kxcore/kxFileConfig.h"

#include <strings.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kxcore/kxArray.h"
#include "kxcore/kxFileName.h"
#include "kxcore/kxTextFile.h"
#include "kxcore/kxUtils.h"
#include "logging/kxLogInternal.h"
#include "port/kxFileSysInternal.h"

// ---- Lines, entries and groups ----

class kxFileConfigLineList {
 public:
  kxFileConfigLineList(const kxString& text, kxFileConfigLineList* next)
      : m_text(text), m_next(next) {}

  const kxString& Text() const { return m_text; }
  void SetText(const kxString& text) { m_text = text; }
  kxFileConfigLineList* Next() const { return m_next; }
  void SetNext(kxFileConfigLineList* next) { m_next = next; }
  kxFileConfigLineList* Prev() const { return m_prev; }
  void SetPrev(kxFileConfigLineList* prev) { m_prev = prev; }

 private:
  kxString m_text;
  kxFileConfigLineList* m_next;
  kxFileConfigLineList* m_prev = nullptr;
};

// One key and its value. It has a line only if the key stands in the local file or the program has
// set it; a key known from the global file alone has none.
class kxFileConfigEntry {
 public:
  kxFileConfigEntry(kxFileConfigGroup* group, const kxString& name, int32 lineNumber);

  const kxString& Name() const { return m_name; }
  const kxString& Value() const { return m_value; }
  kxFileConfigGroup* Group() const { return m_group; }
  // Counts from 0 within the file the entry came from, so messages add 1; -1 marks an entry made
  // by the program.
  int32 Line() const { return m_lineNumber; }
  void SetLineNumber(int32 lineNumber) { m_lineNumber = lineNumber; }
  kxFileConfigLineList* GetLine() const { return m_line; }
  bool IsDirty() const { return m_dirty; }
  bool IsImmutable() const { return m_immutable; }
  bool IsLocal() const { return m_line != nullptr; }

  void SetLine(kxFileConfigLineList* line);
  void ForgetLine() { m_line = nullptr; }
  // False when the user tries to change an immutable entry.
  bool SetValue(const kxString& value, bool user);
  void SetDirty();

 private:
  kxFileConfigGroup* m_group;
  kxString m_name;
  kxString m_value;
  bool m_dirty : 1;
  bool m_immutable : 1;
  // Lets the first SetValue through even when the value is empty and so equals the initial
  // m_value; without it a new empty key would get no line.
  bool m_hasValue : 1;
  int32 m_lineNumber;
  // Owned by the line list of kxFileConfig, as are the line pointers in groups.
  kxFileConfigLineList* m_line = nullptr;
};

namespace {

// Changes to the line list and the group tree are traced under this mask.
const kxString& TraceMask() {
  static const kxString mask("kxFileConfig");
  return mask;
}

const char* LineText(const kxFileConfigLineList* line) {
  return line != nullptr ? line->Text().c_str() : "";
}

// Ignores case, so "Host" and "host" are the same key or group. The sorted arrays and FindByName
// must share this order, or the bisection misses items.
int32 CompareNames(const char* a, const char* b) {
  return strcasecmp(a != nullptr ? a : "", b != nullptr ? b : "");
}

int32 CompareConfigEntries(kxFileConfigEntry* a, kxFileConfigEntry* b) {
  return CompareNames(a->Name().c_str(), b->Name().c_str());
}

int32 CompareConfigGroups(kxFileConfigGroup* a, kxFileConfigGroup* b);

// Finds the item of that name in a sorted array by bisection.
template <typename T>
T FindByName(const kxSortedArray<T>& items, const char* name) {
  int32 low = 0;
  // Signed, so an empty array gives high = -1 and the loop doesn't run. Looking for "d" among a,
  // c, e tests index 1, then 2, and ends with low 2 above high 1.
  int32 high = static_cast<int32>(items.GetCount()) - 1;
  while (low <= high) {
    const int32 middle = low + (high - low) / 2;
    T item = items.ItemAt(middle);
    const int32 order = CompareNames(name, item->Name().c_str());
    if (order == 0) return item;
    if (order < 0) {
      high = middle - 1;
    } else {
      low = middle + 1;
    }
  }
  return nullptr;
}

bool IsSpace(char c) { return isspace(static_cast<unsigned char>(c)) != 0; }

uint32 SkipSpaces(const kxString& text, uint32 at) {
  while (at < text.Length() && IsSpace(text[at])) ++at;
  return at;
}

// Bytes from 128 up count as plain, so UTF-8 text stays readable, and the slash is plain because
// headers hold whole paths.
bool IsPlainNameChar(unsigned char c) {
  return c >= 128 || isalnum(c) != 0 || strchr("@_/-!.*%", c) != nullptr;
}

kxString EscapeConfigName(const kxString& name) {
  kxString out;
  for (uint32 i = 0; i < name.Length(); ++i) {
    if (!IsPlainNameChar(static_cast<unsigned char>(name[i]))) out += '\\';
    out += name[i];
  }
  return out;
}

kxString UnescapeConfigName(const kxString& name) {
  kxString out;
  for (uint32 i = 0; i < name.Length(); ++i) {
    if (name[i] == '\\' && ++i == name.Length()) break;
    out += name[i];
  }
  return out;
}

kxString EscapeConfigValue(const kxString& value) {
  if (value.IsEmpty()) return value;
  // The parser skips spaces after '=' and takes a leading quote as an opening one, so only such
  // values need quotes. Trailing spaces survive without them, since ParseEntry keeps the rest of
  // the line.
  const bool quoted = IsSpace(value[0u]) || value[0u] == '"';
  kxString out;
  if (quoted) out += '"';
  for (uint32 i = 0; i < value.Length(); ++i) {
    const char c = value[i];
    switch (c) {
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '"':
        if (quoted) out += '\\';
        out += c;
        break;
      default:
        out += c;
    }
  }
  if (quoted) out += '"';
  return out;
}

char UnescapedChar(char c) {
  switch (c) {
    case 'n':
      return '\n';
    case 'r':
      return '\r';
    case 't':
      return '\t';
    case '\\':
      return '\\';
    case '"':
      return '"';
    // Tells UnescapeConfigValue to drop the pair, so "a\qb" reads as "ab".
    default:
      return '\0';
  }
}

kxString UnescapeConfigValue(const kxString& value) {
  const uint32 length = value.Length();
  const bool quoted = length > 0 && value[0u] == '"';
  kxString out;
  for (uint32 i = quoted ? 1 : 0; i < length; ++i) {
    const char c = value[i];
    if (c == '\\') {
      if (++i == length) break;
      const char unescaped = UnescapedChar(value[i]);
      if (unescaped != '\0') out += unescaped;
    } else if (c == '"' && quoted) {
      if (i + 1 != length) {
        kxLogWarning("unexpected \" at position %d in '%s'.", static_cast<int>(i), value.c_str());
      }
    } else {
      out += c;
    }
  }
  return out;
}

kxString HeaderText(const kxString& fullName) {
  return "[" + EscapeConfigName(fullName.Substring(1)) + "]";
}

}  // namespace

// A node of the tree, owning its entries and subgroups. Apart from the root's, m_line is the
// group's header; a group without one has no place in the local text yet, for instance when it
// came from the global file.
class kxFileConfigGroup {
 public:
  typedef kxSortedArray<kxFileConfigEntry*> ArrayEntries;
  typedef kxSortedArray<kxFileConfigGroup*> ArrayGroups;

  kxFileConfigGroup(kxFileConfigGroup* parent, const kxString& name, kxFileConfig* config)
      : m_config(config),
        m_parent(parent),
        m_entries(CompareConfigEntries, 20),
        m_subgroups(CompareConfigGroups, 20),
        m_name(name) {}
  ~kxFileConfigGroup();
  kxFileConfigGroup(const kxFileConfigGroup&) = delete;
  kxFileConfigGroup& operator=(const kxFileConfigGroup&) = delete;

  const kxString& Name() const { return m_name; }
  kxFileConfigGroup* Parent() const { return m_parent; }
  kxFileConfig* Config() const { return m_config; }
  bool IsDirty() const { return m_dirty; }
  const ArrayEntries& Entries() const { return m_entries; }
  const ArrayGroups& Groups() const { return m_subgroups; }
  bool IsEmpty() const { return m_entries.GetCount() == 0 && m_subgroups.GetCount() == 0; }
  kxString GetFullName() const {
    return m_parent != nullptr ? m_parent->GetFullName() + "/" + m_name : kxString();
  }
  kxFileConfigLineList* Line() const { return m_line; }

  kxFileConfigEntry* FindEntry(const char* name) const { return FindByName(m_entries, name); }
  kxFileConfigGroup* FindSubgroup(const char* name) const { return FindByName(m_subgroups, name); }
  kxFileConfigEntry* AddEntry(const kxString& name, int32 lineNumber);
  kxFileConfigGroup* AddSubgroup(const kxString& name);
  bool DeleteEntry(const char* name);
  bool DeleteSubgroupByName(const char* name) { return DeleteSubgroup(FindSubgroup(name)); }
  void Rename(const kxString& newName);

  void SetDirty();
  void SetLine(kxFileConfigLineList* line);
  void SetLastEntry(kxFileConfigEntry* entry);
  void SetLastGroup(kxFileConfigGroup* group) { m_lastGroup = group; }

  // These three find where new text goes: the header, the end of the group's part with its
  // subgroups, and the last line of its own entries. The header is created if it's missing, so a
  // call can insert lines.
  kxFileConfigLineList* GetGroupLine();
  kxFileConfigLineList* GetLastGroupLine();
  kxFileConfigLineList* GetLastEntryLine();

 private:
  bool DeleteSubgroup(kxFileConfigGroup* group);
  void TraceGroupLine(const kxFileConfigLineList* line);
  void RemoveEntryLines(kxFileConfigGroup* group);
  kxFileConfigGroup* PreviousGroup(const kxFileConfigGroup* group) const;
  void RewriteHeaders();

  kxFileConfig* m_config;
  kxFileConfigGroup* m_parent;
  ArrayEntries m_entries;
  ArrayGroups m_subgroups;
  kxString m_name;
  bool m_dirty = false;
  // For the root, a line in the part before the first header, or null when there is none.
  kxFileConfigLineList* m_line = nullptr;
  // The entry whose line comes last among this group's own; new entries go below it. When null,
  // m_line is used instead.
  kxFileConfigEntry* m_lastEntry = nullptr;
  // The subgroup whose part ends this group's part of the file; a new subgroup's header goes after
  // it.
  kxFileConfigGroup* m_lastGroup = nullptr;
};

namespace {

int32 CompareConfigGroups(kxFileConfigGroup* a, kxFileConfigGroup* b) {
  return CompareNames(a->Name().c_str(), b->Name().c_str());
}

}  // namespace

// ---- Entries ----

kxFileConfigEntry::kxFileConfigEntry(kxFileConfigGroup* group, const kxString& name,
                                     int32 lineNumber)
    : m_group(group),
      m_name(name),
      m_dirty(false),
      m_immutable(false),
      m_hasValue(false),
      m_lineNumber(lineNumber) {
  if (name.IsEmpty()) KX_ASSERT_FAILED("!strName.IsEmpty()");
  // "!port" is stored as port and marked immutable, so lookups use the bare name.
  m_immutable = !name.IsEmpty() && name[0u] == '!';
  if (m_immutable) m_name.Erase(0, 1);
}

void kxFileConfigEntry::SetLine(kxFileConfigLineList* line) {
  if (m_line != nullptr) {
    kxLogWarning("entry '%s' appears more than once in group '%s'", m_name.c_str(),
                 m_group->GetFullName().c_str());
  }
  m_line = line;
  m_group->SetLastEntry(this);
}

// The parser passes user as false: the value is stored but no line or dirty flag changes, as the
// text is already in the file. An unchanged value also returns early, without marking anything
// dirty.
bool kxFileConfigEntry::SetValue(const kxString& value, bool user) {
  if (user && m_immutable) {
    kxLogWarning("attempt to change immutable key '%s' ignored.", m_name.c_str());
    return false;
  }
  if (m_hasValue && m_value == value) return true;
  m_hasValue = true;
  m_value = value;
  if (!user) return true;
  kxFileConfig* config = m_group->Config();
  const kxString text =
      EscapeConfigName(m_name) + "=" + (config->NoEscapes() ? value : EscapeConfigValue(value));
  if (m_line != nullptr) {
    m_line->SetText(text);
  } else {
    if (m_lineNumber != -1) KX_ASSERT_FAILED("m_nLine == KX_NOT_FOUND");
    // The place is asked for first, which may create the group's header. m_line must be set before
    // SetLastEntry, because a root without a line takes it as its own.
    m_line = config->LineListInsert(text, m_group->GetLastEntryLine());
    m_group->SetLastEntry(this);
  }
  SetDirty();
  return true;
}

void kxFileConfigEntry::SetDirty() {
  m_dirty = true;
  m_group->SetDirty();
}

// ---- Groups ----

kxFileConfigGroup::~kxFileConfigGroup() {
  // Only the tree is freed; the lines belong to the config and have to be removed separately.
  for (uint32 i = 0; i < m_entries.GetCount(); ++i) delete m_entries.ItemAt(int32(i));
  for (uint32 i = 0; i < m_subgroups.GetCount(); ++i) delete m_subgroups.ItemAt(int32(i));
}

kxFileConfigEntry* kxFileConfigGroup::AddEntry(const kxString& name, int32 lineNumber) {
  if (FindEntry(name) != nullptr) KX_ASSERT_FAILED("FindEntry(strName) == 0");
  kxFileConfigEntry* entry = new kxFileConfigEntry(this, name, lineNumber);
  m_entries.AddItem(entry);
  return entry;
}

kxFileConfigGroup* kxFileConfigGroup::AddSubgroup(const kxString& name) {
  if (FindSubgroup(name) != nullptr) KX_ASSERT_FAILED("FindSubgroup(strName) == 0");
  // No header is written here, so a group made by a mere change of path leaves the file's text
  // alone until GetGroupLine is called.
  kxFileConfigGroup* group = new kxFileConfigGroup(this, name, m_config);
  m_subgroups.AddItem(group);
  return group;
}

// Flush looks at the root's flag alone, so the mark has to travel all the way up.
void kxFileConfigGroup::SetDirty() {
  for (kxFileConfigGroup* group = this; group != nullptr; group = group->m_parent) {
    group->m_dirty = true;
  }
}

void kxFileConfigGroup::SetLine(kxFileConfigLineList* line) {
  if (m_line != nullptr) KX_ASSERT_FAILED("m_pLine == 0");
  m_line = line;
}

void kxFileConfigGroup::SetLastEntry(kxFileConfigEntry* entry) {
  m_lastEntry = entry;
  if (m_line == nullptr) {
    if (m_parent != nullptr) KX_ASSERT_FAILED("unexpected for non root group");
    m_line = entry->GetLine();
  }
}

kxFileConfigLineList* kxFileConfigGroup::GetLastEntryLine() {
  kxLogTrace(TraceMask(), "  GetLastEntryLine() for Group '%s'", m_name.c_str());
  // Entries from the global file are not recorded as last, so a group found only there gets its
  // local header through GetGroupLine.
  if (m_lastEntry == nullptr) return GetGroupLine();
  kxFileConfigLineList* line = m_lastEntry->GetLine();
  if (line == nullptr) KX_ASSERT_FAILED("last entry must have !NULL associated line");
  return line;
}

kxFileConfigLineList* kxFileConfigGroup::GetLastGroupLine() {
  if (m_lastGroup == nullptr) return GetLastEntryLine();
  // Follows the chain of last subgroups down: if the last part under a is "[a/b]", the answer is
  // b's last line.
  kxFileConfigLineList* line = m_lastGroup->GetLastGroupLine();
  if (line == nullptr) KX_ASSERT_FAILED("last group must have !NULL associated line");
  return line;
}

// A group without a header gets one at the end of its parent's part of the
// file, after a blank line.
kxFileConfigLineList* kxFileConfigGroup::GetGroupLine() {
  kxLogTrace(TraceMask(), "  GetGroupLine() for Group '%s'", m_name.c_str());
  if (m_line != nullptr || m_parent == nullptr) return m_line;
  kxLogTrace(TraceMask(), "    Getting Line item pointer");
  kxLogTrace(TraceMask(), "    checking parent '%s'", m_parent->m_name.c_str());
  // Asking the parent may first create its header, and so on up: writing k to /a/b in an empty
  // store gives "[a]", a blank line, "[a/b]" and "k=v".
  kxFileConfigLineList* after = m_parent->m_lastGroup != nullptr
                                    ? m_parent->m_lastGroup->GetLastGroupLine()
                                    : m_parent->GetLastEntryLine();
  // Here after is null only when the root has no line yet; the header then becomes the first line,
  // with no blank above it.
  if (after != nullptr) after = m_config->LineListInsert(kxString(), after);
  m_line = m_config->LineListInsert(HeaderText(GetFullName()), after);
  m_parent->m_lastGroup = this;
  return m_line;
}

bool kxFileConfigGroup::DeleteEntry(const char* name) {
  kxFileConfigEntry* entry = FindEntry(name);
  if (entry == nullptr) return KX_DCHECK_FAILED("pEntry != NULL");
  kxFileConfigLineList* line = entry->GetLine();
  if (line != nullptr) {
    // Walks up from the removed line towards m_line, looking for the nearest line that belongs to
    // another entry. Deleting c from a, b, c makes b the last entry; if none is found,
    // GetLastEntryLine falls back to m_line.
    if (entry == m_lastEntry) {
      kxFileConfigEntry* newLast = nullptr;
      for (kxFileConfigLineList* p = line->Prev(); p != nullptr && p != m_line && !newLast;
           p = p->Prev()) {
        for (uint32 i = 0; i < m_entries.GetCount() && !newLast; ++i) {
          kxFileConfigEntry* candidate = m_entries.ItemAt(int32(i));
          if (candidate != entry && candidate->GetLine() == p) newLast = candidate;
        }
      }
      if (newLast == nullptr && m_line == nullptr && m_parent != nullptr) {
        KX_ASSERT_FAILED("m_pLine != NULL");
      }
      m_lastEntry = newLast;
    }
    // The group's own line may be this entry's line (the root's first
    // line); it must not be left pointing at a removed line.
    if (m_line == line) m_line = m_parent == nullptr ? line->Prev() : nullptr;
    m_config->LineListRemove(line);
  }
  SetDirty();
  m_entries.RemoveItem(entry);
  delete entry;
  return true;
}

// Works from the inside out: the group's entry lines, its subgroups, its header and last the node
// itself. Comments and blank lines in that part stay in the list, since no entry or group points
// at them.
bool kxFileConfigGroup::DeleteSubgroup(kxFileConfigGroup* group) {
  if (group == nullptr) return KX_DCHECK_FAILED("deleting non existing group?");
  kxLogTrace(TraceMask(), "Deleting group '%s' from '%s'", group->m_name.c_str(), m_name.c_str());
  TraceGroupLine(group->m_line);
  RemoveEntryLines(group);
  kxLogTrace(TraceMask(), "Removing %lu SubGroups",
             static_cast<unsigned long>(group->m_subgroups.GetCount()));
  while (group->m_subgroups.GetCount() > 0) group->DeleteSubgroup(group->m_subgroups.ItemAt(0));
  if (group->m_line != nullptr) {
    // Has to run before the header's line is deleted, as the search starts from it.
    if (group == m_lastGroup) m_lastGroup = PreviousGroup(group);
    kxLogTrace(TraceMask(), "  Removing line entry for Group '%s' : '%s'", group->m_name.c_str(),
               group->m_line->Text().c_str());
    m_config->LineListRemove(group->m_line);
  } else {
    kxLogTrace(TraceMask(), "  No line entry for Group '%s'?", group->m_name.c_str());
    if (group == m_lastGroup) m_lastGroup = nullptr;
  }
  SetDirty();
  kxLogTrace(TraceMask(), "  Removing from Group '%s' : '%s'", m_name.c_str(),
             group->m_name.c_str());
  m_subgroups.RemoveItem(group);
  delete group;
  return true;
}

void kxFileConfigGroup::TraceGroupLine(const kxFileConfigLineList* line) {
  if (line == nullptr) return;
  kxLogTrace(TraceMask(), "  (m_pLine) = prev: %p, this %p, next %p",
             static_cast<const void*>(line->Prev()), static_cast<const void*>(line),
             static_cast<const void*>(line->Next()));
  kxLogTrace(TraceMask(), "  text: '%s'", line->Text().c_str());
}

// Takes the lines of a group's own entries out of the file.
void kxFileConfigGroup::RemoveEntryLines(kxFileConfigGroup* group) {
  kxLogTrace(TraceMask(), "Removing %lu Entries",
             static_cast<unsigned long>(group->m_entries.GetCount()));
  for (uint32 i = 0; i < group->m_entries.GetCount(); ++i) {
    kxFileConfigEntry* entry = group->m_entries.ItemAt(int32(i));
    if (entry->GetLine() == nullptr) continue;
    kxLogTrace(TraceMask(), "    '%s'", entry->GetLine()->Text().c_str());
    if (group->m_line == entry->GetLine()) group->m_line = nullptr;
    m_config->LineListRemove(entry->GetLine());
    // The group's last entry may now have no line, so the group is fit only to be deleted.
    entry->ForgetLine();
  }
}

// The subgroup whose header comes last before that of `group` in this
// group's part of the file, or null.
kxFileConfigGroup* kxFileConfigGroup::PreviousGroup(const kxFileConfigGroup* group) const {
  kxLogTrace(TraceMask(), "  ------- Removing last group -------");
  // Climbs from the removed header to this group's own, or to the top for a root without a line:
  // with headers a, b, c and c going, b is found first.
  for (kxFileConfigLineList* p = group->m_line->Prev(); p != nullptr && p != m_line;
       p = p->Prev()) {
    for (uint32 i = 0; i < m_subgroups.GetCount(); ++i) {
      kxFileConfigGroup* candidate = m_subgroups.ItemAt(int32(i));
      if (candidate != group && candidate->m_line == p) {
        kxLogTrace(TraceMask(), "  ------- Last Group set to '%s' -------",
                   candidate->m_name.c_str());
        return candidate;
      }
    }
  }
  kxLogTrace(TraceMask(), "  ------- No previous group found -------");
  return nullptr;
}

void kxFileConfigGroup::Rename(const kxString& newName) {
  if (m_parent == nullptr) {
    KX_DCHECK_FAILED("the root group can't be renamed");
    return;
  }
  m_name = newName;
  // The array is sorted by name, so the group is taken out and added again to land where
  // FindSubgroup's bisection looks.
  m_parent->m_subgroups.RemoveItem(this);
  m_parent->m_subgroups.AddItem(this);
  // A group known only from the global file gets its header here, already under the new name.
  if (GetGroupLine() == nullptr)
    KX_DCHECK_FAILED("a non root group must have a corresponding line!");
  RewriteHeaders();
  SetDirty();
}

// Every header at and below this group names the full path, so all of them
// change with a rename.
void kxFileConfigGroup::RewriteHeaders() {
  if (m_line != nullptr) m_line->SetText(HeaderText(GetFullName()));
  for (uint32 i = 0; i < m_subgroups.GetCount(); ++i) {
    m_subgroups.ItemAt(int32(i))->RewriteHeaders();
  }
}

// ---- The store: construction and files ----

kxString kxFileConfig::GetGlobalDir() { return kxGetOSDirectory() + "/"; }

kxString kxFileConfig::GetLocalDir() {
  kxString dir = kxGetHomeDir();
  if (dir.IsEmpty() || dir.Last() != '/') dir += '/';
  return dir;
}

namespace {

kxString WithIniExtension(const char* name) {
  kxString file = name;
  // Any dot keeps the name as it is: "app" becomes "app.ini", while "my.app" stays.
  if (file.Find('.') < 0) file += ".ini";
  return file;
}

}  // namespace

kxString kxFileConfig::GetGlobalFileName(const char* name) {
  return GetGlobalDir() + WithIniExtension(name);
}

kxString kxFileConfig::GetLocalFileName(const char* name) {
  return GetLocalDir() + WithIniExtension(name);
}

kxFileConfig::kxFileConfig(const kxString& appName, const kxString& vendorName,
                           const kxString& localFilename, const kxString& globalFilename,
                           long style)
    : kxConfigBase(appName, vendorName, localFilename, globalFilename, style),
      m_strLocalFile(localFilename),
      m_strGlobalFile(globalFilename) {
  // An empty name is filled in from appName only when its style flag asks for a file; without name
  // and flag that file is not used.
  if (m_strLocalFile.IsEmpty() && (style & KX_CONFIG_LOCAL_FILE) != 0) {
    m_strLocalFile = GetLocalFileName(appName);
  }
  if (m_strGlobalFile.IsEmpty() && (style & KX_CONFIG_GLOBAL_FILE) != 0) {
    m_strGlobalFile = GetGlobalFileName(appName);
  }
  if (!m_strLocalFile.IsEmpty()) style |= KX_CONFIG_LOCAL_FILE;
  if (!m_strGlobalFile.IsEmpty()) style |= KX_CONFIG_GLOBAL_FILE;
  SetStyle(style);
  if ((style & KX_CONFIG_RELATIVE_PATH) == 0) {
    if (!m_strLocalFile.IsEmpty() && !kxIsAbsolutePath(m_strLocalFile)) {
      m_strLocalFile.Prepend(GetLocalDir());
    }
    if (!m_strGlobalFile.IsEmpty() && !kxIsAbsolutePath(m_strGlobalFile)) {
      m_strGlobalFile.Prepend(GetGlobalDir());
    }
  }
  Init();
}

kxFileConfig::~kxFileConfig() {
  // Must come first, since CleanUp frees the lines that Flush writes.
  Flush();
  CleanUp();
}

void kxFileConfig::Init() {
  m_pRootGroup = new kxFileConfigGroup(nullptr, kxString(), this);
  m_pCurrentGroup = m_pRootGroup;
  // The local file is read second so that its values replace the global ones, except for immutable
  // keys.
  ReadFile(m_strGlobalFile, false);
  ReadFile(m_strLocalFile, true);
}

void kxFileConfig::ReadFile(const kxString& name, bool local) {
  if (name.IsEmpty() || !kxFileExists(name)) return;
  kxTextFile file(name);
  if (!file.Open()) {
    kxLogWarning(local ? "can't open user configuration file '%s'."
                       : "can't open global configuration file '%s'.",
                 name.c_str());
    return;
  }
  m_parsing = name;
  Parse(file, local);
  // Group headers have moved the current path; the next file and the caller start from the root.
  SetRootPath();
}

void kxFileConfig::SetRootPath() {
  m_strPath.MakeEmpty();
  m_pCurrentGroup = m_pRootGroup;
}

// Leaves the object without a root group, so only Init or destruction may follow.
void kxFileConfig::CleanUp() {
  delete m_pRootGroup;
  m_pRootGroup = m_pCurrentGroup = nullptr;
  while (m_linesHead != nullptr) {
    kxFileConfigLineList* next = m_linesHead->Next();
    delete m_linesHead;
    m_linesHead = next;
  }
  m_linesTail = nullptr;
}

// ---- Parsing ----

void kxFileConfig::Parse(kxTextBuffer& buffer, bool local) {
  for (uint32 n = 0; n < buffer.GetLineCount(); ++n) {
    const kxString& text = buffer.GetLine(n);
    const uint32 start = SkipSpaces(text, 0);
    const char first = start < text.Length() ? text[start] : '\0';
    // Global lines stay out of the list, so Flush doesn't copy them into the local file. Local
    // comments and blank lines go in, which keeps them through a save.
    kxFileConfigLineList* line = local ? LineListAppend(text) : nullptr;
    // The root's line anchors entries written into the root later; a group
    // header there would put them into that group.
    if (local && n == 0 && first != '[') m_pRootGroup->SetLine(line);
    if (first == '\0' || first == ';' || first == '#') continue;
    if (first == '[') {
      ParseGroupHeader(text, start + 1, static_cast<int32>(n), line);
    } else {
      ParseEntry(text, start, static_cast<int32>(n), line);
    }
  }
}

void kxFileConfig::ParseGroupHeader(const kxString& text, uint32 start, int32 lineIndex,
                                    kxFileConfigLineList* line) {
  uint32 end = start;
  // A backslash takes the next character along: in "[a\]b]" only the last bracket closes. With a
  // backslash at the end of the line, end can pass the length, hence the >= below.
  while (end < text.Length() && text[end] != ']') {
    if (text[end] == '\\') ++end;
    ++end;
  }
  if (end >= text.Length()) {
    kxLogError("file '%s': unexpected character %c at line %d.", m_parsing.c_str(), '\0',
               lineIndex + 1);
    return;
  }
  // Headers hold full paths, so the leading slash makes this independent of the group before it.
  SetPath("/" + UnescapeConfigName(text.Substring(start, end)));
  if (line != nullptr) {
    m_pCurrentGroup->SetLine(line);
    if (m_pCurrentGroup->Parent() != nullptr)
      m_pCurrentGroup->Parent()->SetLastGroup(m_pCurrentGroup);
  }
  uint32 rest = end + 1;
  while (rest < text.Length() && (text[rest] == ' ' || text[rest] == '\t')) ++rest;
  if (rest < text.Length() && text[rest] != '#' && text[rest] != ';') {
    kxLogWarning("file '%s', line %d: '%s' ignored after group header.", m_parsing.c_str(),
                 lineIndex + 1, text.c_str() + rest);
  }
}

void kxFileConfig::ParseEntry(const kxString& text, uint32 start, int32 lineIndex,
                              kxFileConfigLineList* line) {
  uint32 end = start;
  while (end < text.Length() && text[end] != '=' && !IsSpace(text[end])) {
    if (text[end] == '\\' && end + 1 < text.Length()) ++end;
    ++end;
  }
  const kxString name = UnescapeConfigName(text.Substring(start, end));
  uint32 at = SkipSpaces(text, end);
  if (at >= text.Length() || text[at] != '=') {
    kxLogError("file '%s', line %d: '=' expected.", m_parsing.c_str(), lineIndex + 1);
    return;
  }
  at = SkipSpaces(text, at + 1);
  const kxString raw = text.Substring(at);
  const kxString value = NoEscapes() ? raw : UnescapeConfigValue(raw);
  // Entries are stored without the '!' that marks them immutable.
  const char* storedName = name.c_str() + (name.StartsWith("!") ? 1 : 0);
  kxFileConfigEntry* entry = m_pCurrentGroup->FindEntry(storedName);
  // A new key is added, and a local line for a global key takes it over. A local line for an
  // immutable key is ignored; another repeat in the same file warns and the later value wins.
  if (entry == nullptr) {
    entry = m_pCurrentGroup->AddEntry(name, lineIndex);
    if (line != nullptr) entry->SetLine(line);
  } else if (line != nullptr && entry->IsImmutable()) {
    kxLogWarning("file '%s', line %d: value for immutable key '%s' ignored.", m_parsing.c_str(),
                 lineIndex + 1, name.c_str());
    return;
  } else if (line != nullptr && !entry->IsLocal()) {
    entry->SetLine(line);
    entry->SetLineNumber(lineIndex);
  } else {
    kxLogWarning("file '%s', line %d: key '%s' was first found at line %d.", m_parsing.c_str(),
                 lineIndex + 1, name.c_str(), entry->Line() + 1);
    if (line != nullptr) entry->SetLine(line);
  }
  entry->SetValue(value, false);
}

// ---- Paths and questions ----

void kxFileConfig::SetPath(const kxString& path) {
  if (path.IsEmpty()) {
    SetRootPath();
    return;
  }
  kxStringArray names;
  // A relative path is joined to the current one first: from "/a", "../b" becomes "/a/../b" and so
  // b under the root.
  kxSplitPath(names, path[0u] == '/' ? path.c_str() : (m_strPath + "/" + path).c_str());
  kxFileConfigGroup* group = m_pRootGroup;
  m_strPath.MakeEmpty();
  for (uint32 i = 0; i < names.GetCount(); ++i) {
    const kxString& name = names[int32(i)];
    kxFileConfigGroup* next = group->FindSubgroup(name);
    // Missing groups are added to the tree, also when the call comes from a lookup; they get no
    // line and don't make the store dirty.
    group = next != nullptr ? next : group->AddSubgroup(name);
    m_strPath += "/" + name;
  }
  m_pCurrentGroup = group;
}

namespace {

template <typename T>
bool NextName(const kxSortedArray<T>& items, kxString& name, long& cookie) {
  // The cookie is the index of the next name in sorted order, so adding or deleting items during a
  // walk can repeat or skip names.
  if (cookie < 0 || cookie >= static_cast<long>(items.GetCount())) return false;
  name = items.ItemAt(static_cast<int32>(cookie++))->Name();
  return true;
}

uint32 CountBelow(const kxFileConfigGroup* group, bool entries, bool recursive) {
  uint32 count = entries ? group->Entries().GetCount() : group->Groups().GetCount();
  if (!recursive) return count;
  for (uint32 i = 0; i < group->Groups().GetCount(); ++i) {
    count += CountBelow(group->Groups().ItemAt(int32(i)), entries, true);
  }
  return count;
}

}  // namespace

bool kxFileConfig::GetFirstGroup(kxString& name, long& cookie) const {
  cookie = 0;
  return GetNextGroup(name, cookie);
}

bool kxFileConfig::GetNextGroup(kxString& name, long& cookie) const {
  return NextName(m_pCurrentGroup->Groups(), name, cookie);
}

bool kxFileConfig::GetFirstEntry(kxString& name, long& cookie) const {
  cookie = 0;
  return GetNextEntry(name, cookie);
}

bool kxFileConfig::GetNextEntry(kxString& name, long& cookie) const {
  return NextName(m_pCurrentGroup->Entries(), name, cookie);
}

uint32 kxFileConfig::GetNumberOfEntries(bool recursive) const {
  return CountBelow(m_pCurrentGroup, true, recursive);
}

uint32 kxFileConfig::GetNumberOfGroups(bool recursive) const {
  return CountBelow(m_pCurrentGroup, false, recursive);
}

bool kxFileConfig::HasGroup(const kxString& path) const {
  // The scope makes the parent the current group and its destructor restores the old path, so it
  // has to live until the lookup is done.
  kxConfigPathScope scope(this, path);
  return m_pCurrentGroup->FindSubgroup(scope.Name()) != nullptr;
}

bool kxFileConfig::HasEntry(const kxString& path) const {
  kxConfigPathScope scope(this, path);
  return m_pCurrentGroup->FindEntry(scope.Name()) != nullptr;
}

// ---- Reading and writing ----

bool kxFileConfig::DoReadString(const kxString& key, kxString* out) const {
  kxConfigPathScope scope(this, key);
  const kxFileConfigEntry* entry = m_pCurrentGroup->FindEntry(scope.Name());
  if (entry == nullptr) return false;
  *out = entry->Value();
  return true;
}

bool kxFileConfig::DoReadLong(const kxString& key, long* out) const {
  kxString text;
  if (!Read(key, &text)) return false;
  char* end = nullptr;
  *out = strtol(text.c_str(), &end, 10);
  // The whole text must be a number: "12" passes, while "12abc" and an empty text fail, the first
  // leaving 12 in out.
  return end != text.c_str() && *end == '\0';
}

bool kxFileConfig::DoWriteString(const kxString& key, const kxString& value) {
  kxConfigPathScope scope(this, key);
  const kxString& name = scope.Name();
  kxLogTrace(TraceMask(), "  Writing String '%s' = '%s' to Group '%s'", name.c_str(), value.c_str(),
             m_pCurrentGroup->GetFullName().c_str());
  // A key ending in a slash, such as "/net/", has no name and just creates the group with its
  // header.
  if (name.IsEmpty()) {
    if (!value.IsEmpty()) KX_ASSERT_FAILED("can't set value of a group!");
    kxLogTrace(TraceMask(), "  Creating group %s", m_pCurrentGroup->Name().c_str());
    m_pCurrentGroup->SetDirty();
    m_pCurrentGroup->GetGroupLine();
    return true;
  }
  // The entry's constructor would strip a leading '!' and make the entry immutable, and SetValue
  // would then refuse the value.
  if (IsImmutable(name)) {
    kxLogError("Config entry name cannot start with '%c'.", '!');
    return false;
  }
  kxFileConfigEntry* entry = m_pCurrentGroup->FindEntry(name);
  if (entry == nullptr) {
    kxLogTrace(TraceMask(), "  Adding Entry %s", name.c_str());
    entry = m_pCurrentGroup->AddEntry(name, -1);
  }
  kxLogTrace(TraceMask(), "  Setting value %s", value.c_str());
  return entry->SetValue(value, true);
}

bool kxFileConfig::DoWriteLong(const kxString& key, long value) {
  return DoWriteString(key, kxString::Format("%ld", value));
}

// ---- Changes ----

bool kxFileConfig::Flush(bool) {
  // With no change or no local file name there is nothing to save, which counts as success.
  if (LineListIsEmpty() || !m_pRootGroup->IsDirty() || m_strLocalFile.IsEmpty()) return true;
  kxString text;
  for (const kxFileConfigLineList* line = m_linesHead; line != nullptr; line = line->Next()) {
    text += line->Text();
    text += "\r\n";
  }
  if (!kxReplaceFileInternal(m_strLocalFile, text.c_str(), text.Length())) {
    kxLogError("can't write user configuration file.");
    return false;
  }
  return true;
}

bool kxFileConfig::RenameEntry(const kxString& oldName, const kxString& newName) {
  kxFileConfigEntry* entry = m_pCurrentGroup->FindEntry(oldName);
  // Names are compared without case, so changing only the case of a name is refused here.
  if (entry == nullptr || m_pCurrentGroup->FindEntry(newName) != nullptr) return false;
  if (IsImmutable(newName)) {
    kxLogError("Config entry name cannot start with '%c'.", '!');
    return false;
  }
  // Copied because DeleteEntry frees the entry. The renamed key goes to the end of the group's
  // entries, not to its old line.
  const kxString value = entry->Value();
  m_pCurrentGroup->DeleteEntry(oldName);
  return m_pCurrentGroup->AddEntry(newName, -1)->SetValue(value, true);
}

bool kxFileConfig::RenameGroup(const kxString& oldName, const kxString& newName) {
  kxFileConfigGroup* group = m_pCurrentGroup->FindSubgroup(oldName);
  if (group == nullptr || m_pCurrentGroup->FindSubgroup(newName) != nullptr) return false;
  group->Rename(newName);
  return true;
}

bool kxFileConfig::DeleteEntry(const kxString& key, bool deleteGroupIfEmpty) {
  kxConfigPathScope scope(this, key);
  if (!m_pCurrentGroup->DeleteEntry(scope.Name())) return false;
  if (deleteGroupIfEmpty && m_pCurrentGroup->IsEmpty() && m_pCurrentGroup != m_pRootGroup) {
    // Copied, and the path then moved up, because the group and its name are about to be deleted
    // while it is still current.
    const kxString name = m_pCurrentGroup->Name();
    SetPath("..");
    m_pCurrentGroup->DeleteSubgroupByName(name);
  }
  return true;
}

bool kxFileConfig::DeleteGroup(const kxString& key) {
  // The scope makes the parent current, so the group being deleted isn't m_pCurrentGroup.
  kxConfigPathScope scope(this, key);
  return m_pCurrentGroup->DeleteSubgroupByName(scope.Name());
}

bool kxFileConfig::DeleteAll() {
  CleanUp();
  if (remove(m_strLocalFile.c_str()) != 0) {
    kxLogSysError(errno, "can't delete user configuration file '%s'", m_strLocalFile.c_str());
  }
  // With both names empty Init reads no file and builds an empty tree; later changes stay in
  // memory, as Flush needs a local name.
  m_strLocalFile.MakeEmpty();
  m_strGlobalFile.MakeEmpty();
  Init();
  return true;
}

// ---- The line list ----

void kxFileConfig::TraceLineEnds() const {
  kxLogTrace(TraceMask(), "        head: %s", LineText(m_linesHead));
  kxLogTrace(TraceMask(), "        tail: %s", LineText(m_linesTail));
}

kxFileConfigLineList* kxFileConfig::LineListAppend(const kxString& text) {
  kxLogTrace(TraceMask(), "    ** Adding Line '%s'", text.c_str());
  TraceLineEnds();
  kxFileConfigLineList* line = new kxFileConfigLineList(text, nullptr);
  line->SetPrev(m_linesTail);
  if (m_linesTail != nullptr) {
    m_linesTail->SetNext(line);
  } else {
    m_linesHead = line;
  }
  m_linesTail = line;
  TraceLineEnds();
  return line;
}

kxFileConfigLineList* kxFileConfig::LineListInsert(const kxString& text,
                                                   kxFileConfigLineList* after) {
  kxLogTrace(TraceMask(), "    ** Inserting Line '%s' after '%s'", text.c_str(), LineText(after));
  TraceLineEnds();
  // This also covers the empty list, where both are null. Below it next can't be null: either
  // after has a successor or the list has a head.
  if (after == m_linesTail) return LineListAppend(text);
  kxFileConfigLineList* next = after != nullptr ? after->Next() : m_linesHead;
  kxFileConfigLineList* line = new kxFileConfigLineList(text, next);
  line->SetPrev(after);
  next->SetPrev(line);
  if (after != nullptr) {
    after->SetNext(line);
  } else {
    m_linesHead = line;
  }
  TraceLineEnds();
  return line;
}

// Callers must see that no entry or group keeps a pointer to the line, since it is deleted here.
void kxFileConfig::LineListRemove(kxFileConfigLineList* line) {
  kxLogTrace(TraceMask(), "    ** Removing Line '%s'", line->Text().c_str());
  TraceLineEnds();
  kxFileConfigLineList* prev = line->Prev();
  kxFileConfigLineList* next = line->Next();
  if (prev != nullptr) {
    prev->SetNext(next);
  } else {
    m_linesHead = next;
  }
  if (next != nullptr) {
    next->SetPrev(prev);
  } else {
    m_linesTail = prev;
  }
  delete line;
  TraceLineEnds();
}
