// A Prompts object for tests: answers come from a script, every question is
// recorded. While it lives it is the current one.
#ifndef MELVANE_TESTS_SCRIPTEDPROMPTS_H
#define MELVANE_TESTS_SCRIPTEDPROMPTS_H

#include <deque>
#include <vector>

#include "hub/Prompts.h"

class ScriptedPrompts final : public Prompts {
 public:
  struct Question {
    wxString message;
    wxString caption;
    long style;
  };

  ScriptedPrompts() { SetCurrentPrompts(this); }
  ~ScriptedPrompts() override { SetCurrentPrompts(nullptr); }

  // The next message box answers `answer` (wxYES, wxNO, wxCANCEL, wxOK).
  void Answer(int answer) { m_answers.push_back(answer); }
  // The next file chooser returns `paths` (empty: cancelled).
  void ChooseFiles(wxArrayString paths) { m_files.push_back(std::move(paths)); }
  void ChooseFile(const wxString& path) { ChooseFiles(wxArrayString(1, &path)); }

  const std::vector<Question>& Questions() const { return m_questions; }
  const std::vector<FileChoice>& FileChoices() const { return m_choices; }

  // Unscripted message boxes answer OK (an information box) or cancel.
  int MessageBox(const wxString& message, const wxString& caption, long style) override {
    m_questions.push_back({message, caption, style});
    if (m_answers.empty()) return (style & (wxYES_NO | wxCANCEL)) ? wxCANCEL : wxOK;
    const int answer = m_answers.front();
    m_answers.pop_front();
    return answer;
  }

  wxArrayString ChooseFiles(const FileChoice& choice) override {
    m_choices.push_back(choice);
    if (m_files.empty()) return {};
    wxArrayString paths = m_files.front();
    m_files.pop_front();
    return paths;
  }

 private:
  std::deque<int> m_answers;
  std::deque<wxArrayString> m_files;
  std::vector<Question> m_questions;
  std::vector<FileChoice> m_choices;
};

#endif  // MELVANE_TESTS_SCRIPTEDPROMPTS_H
