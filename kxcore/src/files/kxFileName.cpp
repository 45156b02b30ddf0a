/*
 * Breaks path texts into a volume, a list of directories, a name and an extension, and puts them
 * together again by Unix, Mac, DOS or VMS rules. SplitPath cuts the text, SetPath turns its
 * directory part into m_dirs and m_relative, and the Assign overloads combine these steps. GetPath
 * and GetFullPath go the other way. Normalize rewrites the stored parts in place, and
 * MakeRelativeTo and SameAs normalize both paths against the same working directory before
 * comparing them. GetFormat resolves the native format to Unix, which has to happen before a
 * format is compared with a concrete syntax.
 */
#include "kxcore/kxFileName.h"

#include "kxcore/kxEnv.h"
#include "logging/kxLogInternal.h"

namespace {

bool IsSlash(char c) { return c == '/' || c == '\\'; }

// The volume as written in front of a path of the (resolved) format.
kxString VolumeText(const kxString& volume, kxPathFormat format) {
  if (volume.IsEmpty()) return kxString();
  switch (format) {
    case kxPATH_DOS:
      // A single character is taken as a drive and anything longer as a server name: "c" gives
      // "c:" and "srv" gives "\\srv".
      return volume.Length() == 1 ? volume + ':' : kxString("\\\\") + volume;
    case kxPATH_VMS:
      return volume + ':';
    default:
      return kxString();
  }
}

// The pieces of text between the separators: a separator at the start or two
// in a row give an empty piece, one at the end gives none.
void ForEachPiece(const kxString& text, const kxString& separators, kxStringArray* dirs,
                  bool emptyIsParent) {
  // Splitting "a::b" at ':' finds "a", an empty piece and "b". With emptyIsParent the empty piece
  // becomes "..", otherwise it is dropped, so "usr//lib" split at '/' gives just "usr" and "lib".
  uint32 start = 0;
  while (start < text.Length()) {
    int32 found = text.find_first_of(separators, start);
    const uint32 end = found < 0 ? text.Length() : static_cast<uint32>(found);
    const kxString piece = text.Substring(start, end);
    if (!piece.IsEmpty()) {
      dirs->AddItem(piece);
    } else if (emptyIsParent) {
      dirs->AddItem("..");
    }
    if (found < 0) break;
    start = end + 1;
  }
}

bool SameText(const kxString& a, const kxString& b, bool caseSensitive) {
  return caseSensitive ? a.Equals(b) : a.EqualsIgnoreCase(b);
}

}  // namespace

// ---- The syntaxes ----

kxPathFormat kxFileName::GetFormat(kxPathFormat format) {
  return format == kxPATH_NATIVE ? kxPATH_UNIX : format;
}

kxString kxFileName::GetPathSeparators(kxPathFormat format) {
  switch (GetFormat(format)) {
    case kxPATH_UNIX:
      return "/";
    case kxPATH_MAC:
      return ":";
    case kxPATH_DOS:
      return "\\/";
    case kxPATH_VMS:
      return ".";
    default:
      KX_DCHECK_FAILED("_T(\"Unknown kxPATH_XXX style\")");
      return "/";
  }
}

// An empty result means that the syntax has no volumes; IsAbsolute and IsValidDirComponent test
// for that.
kxString kxFileName::GetVolumeSeparator(kxPathFormat format) {
  const kxPathFormat resolved = GetFormat(format);
  return resolved == kxPATH_DOS || resolved == kxPATH_VMS ? kxString(":") : kxString();
}

kxString kxFileName::GetForbiddenChars(kxPathFormat format) {
  switch (GetFormat(format)) {
    case kxPATH_UNIX:
    case kxPATH_VMS:
      return "*?";
    case kxPATH_MAC:
      return kxString();
    case kxPATH_DOS:
      return "*?\\/:\"<>|";
    default:
      KX_DCHECK_FAILED("kxT(\"Unknown path format\")");
      return "*?";
  }
}

bool kxFileName::IsCaseSensitive(kxPathFormat format) { return GetFormat(format) == kxPATH_UNIX; }

bool kxFileName::IsPathSeparator(char c, kxPathFormat format) {
  if (c == '\0') {
    KX_ASSERT_FAILED("shouldn't be called with NUL");
    return false;
  }
  return GetPathSeparators(format).IndexOf(c) >= 0;
}

// ---- Splitting ----

void kxFileName::SplitPath(const kxString& fullPathIn, kxString* volume, kxString* path,
                           kxString* name, kxString* ext, kxPathFormat format) {
  format = GetFormat(format);
  // In VMS the directories end at ']', so that is where the name starts; the dots between them are
  // split later by SetPath.
  const kxString separators = format == kxPATH_VMS ? kxString("]") : GetPathSeparators(format);
  kxString full = fullPathIn;

  // Rewrites a network path into the drive form so that the colon search below handles both:
  // "\\srv\share\f.txt" becomes "srv:\share\f.txt", with "srv" as the volume and "\share" as the
  // path.
  if (format == kxPATH_DOS && full.Length() >= 4 && full[0] == '\\' && full[1] == '\\') {
    full.Erase(0, 2);
    const int32 first = full.find_first_of(separators);
    if (first >= 0) {
      full[first] = ':';
      full.Insert(static_cast<uint32>(first) + 1, "\\");
    }
  }

  kxString volumeText;
  if (format == kxPATH_DOS || format == kxPATH_VMS) {
    const int32 colon = full.IndexOf(':');
    if (colon >= 0) {
      volumeText = full.Left(static_cast<uint32>(colon));
      full.Erase(0, static_cast<uint32>(colon) + 1);
    }
  }
  if (volume != nullptr) *volume = volumeText;

  int32 dot = full.LastIndexOf('.');
  const int32 slash = full.find_last_of(separators);
  // A dot before the last separator belongs to a directory, so "a.d/file" has no extension.
  if (dot >= 0 && slash > dot) dot = -1;
  // A dot that starts the name is part of it in these syntaxes: ".profile" is all name and no
  // extension. Testing dot == 0 first keeps full[dot - 1] inside the text.
  if (dot >= 0 && (format == kxPATH_UNIX || format == kxPATH_VMS) &&
      (dot == 0 || full[dot - 1] == separators[0])) {
    dot = -1;
  }

  if (path != nullptr) {
    // A separator at index 0 is kept as the path, so "/f" gives "/". An empty path would make
    // SetPath treat the file as relative.
    if (slash < 0) {
      path->MakeEmpty();
    } else if (slash == 0) {
      *path = format == kxPATH_MAC ? kxString() : full.Left(1);
    } else {
      *path = full.Left(static_cast<uint32>(slash));
    }
    // The closing bracket went as the separator, so the opening one is removed here: "[a.b]f.txt"
    // leaves "a.b".
    if (format == kxPATH_VMS && !path->IsEmpty() && (*path)[0] == '[') path->Erase(0, 1);
  }
  const uint32 nameStart = slash < 0 ? 0 : static_cast<uint32>(slash) + 1;
  if (name != nullptr) {
    *name = full.Substring(nameStart, dot < 0 ? full.Length() : static_cast<uint32>(dot));
  }
  if (ext != nullptr) {
    *ext = dot < 0 ? kxString() : full.Substring(static_cast<uint32>(dot) + 1);
  }
}

void kxFileName::SplitPath(const kxString& fullPath, kxString* path, kxString* name, kxString* ext,
                           kxPathFormat format) {
  kxString volume;
  kxString pathOnly;
  SplitPath(fullPath, &volume, &pathOnly, name, ext, format);
  // This overload has no volume output, so the volume goes back in front of the path:
  // "c:\dir\f.txt" in DOS syntax gives "c:\dir".
  if (path != nullptr) *path = VolumeText(volume, GetFormat(format)) + pathOnly;
}

// ---- Construction ----

void kxFileName::Clear() {
  m_volume.MakeEmpty();
  m_dirs.MakeEmpty();
  m_name.MakeEmpty();
  m_ext.MakeEmpty();
  m_relative = true;
}

// Replaces the directories and m_relative but leaves volume, name and extension alone; the Assign
// overloads set those themselves.
void kxFileName::SetPath(const kxString& pathIn, kxPathFormat format) {
  m_dirs.MakeEmpty();
  if (pathIn.IsEmpty()) {
    m_relative = true;
    return;
  }
  format = GetFormat(format);
  kxString path = pathIn;
  const char first = path[0];
  switch (format) {
    case kxPATH_MAC:
      m_relative = first == ':';
      // The leading colon just marks a relative path. Left in place, it would give an empty piece,
      // which ForEachPiece turns into "..".
      if (m_relative) path.Erase(0, 1);
      break;
    case kxPATH_DOS:
      m_relative = !IsPathSeparator(first, format);
      break;
    case kxPATH_VMS:
      m_relative = false;
      break;
    default:
      if (format != kxPATH_UNIX) KX_DCHECK_FAILED("_T(\"Unknown path format\")");
      // A leading '~' counts as absolute and stays in m_dirs as the first directory, or part of
      // it; GetPath then puts no '/' before a plain "~".
      m_relative = first != '/' && first != '~';
      break;
  }
  ForEachPiece(path, GetPathSeparators(format), &m_dirs, format == kxPATH_MAC);
}

void kxFileName::Assign(const kxString& fullPath, kxPathFormat format) {
  kxString volume, path, name, ext;
  SplitPath(fullPath, &volume, &path, &name, &ext, format);
  SetPath(path, format);
  m_volume = volume;
  m_name = name;
  m_ext = ext;
}

void kxFileName::Assign(const kxString& pathIn, const kxString& fullName, kxPathFormat format) {
  kxString path = pathIn;
  // The added separator makes the last component a directory; without it, SplitPath would take "b"
  // in "/a/b" for a file name.
  if (path.IsEmpty() || !IsSlash(path.Last())) path += GetPathSeparator(format);
  kxString name, ext;
  SplitPath(fullName, nullptr, nullptr, &name, &ext, format);
  kxString volume, dirPath;
  // The volume comes from the directory text; one written in fullName is discarded.
  SplitPath(path, &volume, &dirPath, nullptr, nullptr, format);
  SetPath(dirPath, format);
  m_volume = volume;
  m_name = name;
  m_ext = ext;
}

void kxFileName::Assign(const kxString& volume, const kxString& path, const kxString& name,
                        const kxString& ext, kxPathFormat format) {
  SetPath(path, format);
  m_volume = volume;
  m_name = name;
  m_ext = ext;
}

void kxFileName::Assign(const kxString& path, const kxString& name, const kxString& ext,
                        kxPathFormat format) {
  Assign(kxString(), path, name, ext, format);
}

void kxFileName::AssignDir(const kxString& dir, kxPathFormat format) {
  Assign(dir, kxString(), format);
}

kxFileName kxFileName::FileName(const kxString& fullPath, kxPathFormat format) {
  return kxFileName(fullPath, format);
}

kxFileName kxFileName::DirName(const kxString& dir, kxPathFormat format) {
  kxFileName result;
  result.AssignDir(dir, format);
  return result;
}

// ---- Parts ----

bool kxFileName::IsValidDirComponent(const kxString& dir) {
  if (dir.IsEmpty()) {
    KX_DCHECK_FAILED("_T(\"empty directory passed to kxFileName::InsertDir()\")");
    return false;
  }
  const kxString volumeSeparator = GetVolumeSeparator(kxPATH_NATIVE);
  // A component containing a separator would read back as several directories, so "a/b" is refused
  // and the callers leave m_dirs unchanged.
  if (dir.find_first_of(GetPathSeparators(kxPATH_NATIVE)) >= 0 ||
      (!volumeSeparator.IsEmpty() && dir.IndexOf(volumeSeparator[0]) >= 0)) {
    KX_DCHECK_FAILED("_T(\"invalid directory component in kxFileName\")");
    return false;
  }
  return true;
}

void kxFileName::InsertDir(int32 position, const kxString& dir) {
  if (IsValidDirComponent(dir)) m_dirs.AddItem(dir, position);
}

void kxFileName::AppendDir(const kxString& dir) {
  if (IsValidDirComponent(dir)) m_dirs.AddItem(dir);
}

void kxFileName::PrependDir(const kxString& dir) { InsertDir(0, dir); }

void kxFileName::RemoveDir(int32 position) { m_dirs.RemoveIndex(position); }

void kxFileName::SetFullName(const kxString& fullName) {
  // Directories in fullName are dropped, and the stored volume and directories stay as they are.
  SplitPath(fullName, nullptr, &m_name, &m_ext, kxPATH_NATIVE);
}

kxString kxFileName::GetFullName() const { return m_ext.IsEmpty() ? m_name : m_name + '.' + m_ext; }

// The root has neither directories nor a name but is valid because it is not relative; a cleared
// object fails all three tests.
bool kxFileName::IsOk() const { return m_dirs.GetCount() > 0 || !m_name.IsEmpty() || !m_relative; }

bool kxFileName::IsAbsolute(kxPathFormat format) const {
  if (m_relative) return false;
  // Where volumes exist, a leading separator is not enough: DOS "\dir" without a drive is not
  // absolute.
  return GetVolumeSeparator(format).IsEmpty() || !m_volume.IsEmpty();
}

// ---- Path texts ----

kxString kxFileName::GetPath(int32 flags, kxPathFormat format) const {
  format = GetFormat(format);
  kxString path = (flags & kxPATH_GET_VOLUME) != 0 ? VolumeText(m_volume, format) : kxString();
  const int32 count = static_cast<int32>(m_dirs.GetCount());
  switch (format) {
    case kxPATH_MAC:
      if (m_relative) path += ':';
      break;
    case kxPATH_DOS:
      if (!m_relative) path += '\\';
      break;
    case kxPATH_VMS:
      // The closing bracket ends the directory list, so a trailing separator would give "[a.b.]".
      flags &= ~kxPATH_GET_SEPARATOR;
      break;
    default:
      if (format != kxPATH_UNIX) KX_DCHECK_FAILED("kxT(\"Unknown path format\")");
      if (!m_relative && !(count > 0 && m_dirs[0] == "~")) path += '/';
      break;
  }
  if (count == 0) return path;
  if (format == kxPATH_VMS) path += '[';
  const char separator = GetPathSeparator(format);
  for (int32 i = 0; i < count; ++i) {
    const kxString& dir = m_dirs[i];
    const bool macOrVms = format == kxPATH_MAC || format == kxPATH_VMS;
    if (format == kxPATH_MAC && dir == ".") continue;
    // Mac and VMS write a parent directory as an empty piece: "a", "..", "b" comes out as "a::b"
    // on Mac, which SetPath reads back as "..".
    if (!(macOrVms && dir == "..")) path += dir;
    if (i != count - 1 || (flags & kxPATH_GET_SEPARATOR) != 0) path += separator;
  }
  if (format == kxPATH_VMS) path += ']';
  return path;
}

kxString kxFileName::GetFullPath(kxPathFormat format) const {
  return GetPath(kxPATH_GET_VOLUME | kxPATH_GET_SEPARATOR, format) + GetFullName();
}

// ---- Normal forms ----

bool kxFileName::Normalize(int32 flags, const kxString& cwd, kxPathFormat format) {
  // Expansion comes first because a variable's value may bring in directories or a volume, which
  // the steps below must see.
  if ((flags & kxPATH_NORM_ENV_VARS) != 0) {
    const kxString full = GetFullPath(format);
    const kxString expanded = kxExpandEnvVars(full);
    if (!expanded.Equals(full)) Assign(expanded, kxPATH_NATIVE);
  }
  const kxPathFormat resolved = GetFormat(format);
  kxStringArray dirs(m_dirs);
  // Decided once, before m_volume can change below, because the answer is needed again at the end
  // to clear m_relative.
  const bool makeAbsolute = (flags & kxPATH_NORM_ABSOLUTE) != 0 && !IsAbsolute(format);
  if (makeAbsolute) {
    kxFileName start;
    if (cwd.IsEmpty()) {
      start.AssignCwd(m_volume);
    } else {
      start.AssignDir(cwd);
    }
    if (!HasVolume() && start.HasVolume()) {
      m_volume = start.m_volume;
      // A path that lacked just the volume takes it from start but not its directories; once
      // cleared, start fails IsOk and nothing is joined in front.
      if (!m_relative) start.Clear();
    }
    if (start.IsOk()) {
      kxStringArray joined(start.m_dirs);
      joined.AddList(dirs);
      dirs = joined;
    }
  }
  const bool lowerCase = (flags & kxPATH_NORM_CASE) != 0 && resolved != kxPATH_UNIX;
  m_dirs.MakeEmpty();
  for (uint32 i = 0; i < dirs.GetCount(); ++i) {
    kxString dir = dirs[static_cast<int32>(i)];
    if ((flags & kxPATH_NORM_DOTS) != 0) {
      if (dir == ".") continue;
      if (dir == "..") {
        // A ".." with nothing left to remove fails the call. The object is not restored: m_dirs is
        // empty by then.
        if (m_dirs.GetCount() == 0) {
          kxLog(KX_LOG_ERROR, "The path '%s' contains too many \"..\"!",
                GetFullPath(kxPATH_NATIVE).c_str());
          return false;
        }
        m_dirs.RemoveIndex(static_cast<int32>(m_dirs.GetCount()) - 1);
        continue;
      }
    }
    if (lowerCase) dir.MakeLower();
    m_dirs.AddItem(dir);
  }
  if (lowerCase) {
    m_name.MakeLower();
    m_ext.MakeLower();
  }
  if (makeAbsolute) m_relative = false;
  return true;
}

bool kxFileName::MakeRelativeTo(const kxString& baseDir, kxPathFormat format) {
  kxFileName base = DirName(baseDir, format);
  const kxString cwd = GetCwd();
  Normalize(kxPATH_NORM_ALL, cwd, format);
  base.Normalize(kxPATH_NORM_ALL, cwd, format);
  const bool withCase = IsCaseSensitive(format);
  // No relative path leads from one volume to another. On this false return the object has already
  // been normalized.
  if (!SameText(m_volume, base.m_volume, withCase)) return false;
  m_volume.MakeEmpty();
  // Strips the common leading directories; each one left in base then costs a "..". For "/a/b/c/f"
  // against "/a/d/e", "a" goes, "d" and "e" become two parents, and the result is "../../b/c/f".
  while (m_dirs.GetCount() > 0 && base.m_dirs.GetCount() > 0 &&
         SameText(m_dirs[0], base.m_dirs[0], withCase)) {
    m_dirs.RemoveIndex(0);
    base.m_dirs.RemoveIndex(0);
  }
  for (uint32 i = 0; i < base.m_dirs.GetCount(); ++i) m_dirs.AddItem("..", 0);
  if ((format == kxPATH_UNIX || format == kxPATH_DOS) && m_dirs.GetCount() == 0 && IsDir()) {
    m_dirs.AddItem(".");
  }
  m_relative = true;
  return true;
}

bool kxFileName::SameAs(const kxFileName& other, kxPathFormat format) const {
  const kxString cwd = GetCwd();
  // Normalizing changes an object, so it is done on copies.
  kxFileName mine(*this);
  kxFileName theirs(other);
  mine.Normalize(kxPATH_NORM_ALL, cwd, format);
  theirs.Normalize(kxPATH_NORM_ALL, cwd, format);
  return mine.GetFullPath(format).Equals(theirs.GetFullPath(format));
}
