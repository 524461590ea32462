/*
 * Holds the state that command lines share and decides how a named program runs. Run hands a line
 * to an Interpreter over this session; Start tries a nested interpreter, then a batch file, then
 * the DOS emulator, and last a host program. Context packs the session's callbacks for those runs,
 * and a Ctrl-C reported through it or met in Ask sets one flag, which Interrupted reads and
 * clears.
 */
#include "platform/shell/session.h"

#include "platform/bios/ascii.h"
#include "platform/dos/dos_emulator.h"
#include "platform/dos/file_head.h"
#include "platform/shell/batch.h"
#include "platform/shell/interpreter.h"
#include "platform/shell/parsing.h"
#include "platform/shell/prompt.h"

namespace platform::shell {
namespace {

// Stands in for an unset sink, since calling an empty std::function throws; out and err can then
// be called without a check.
Sink Discard() {
  return [](std::string_view) {};
}

bool IsInterpreter(std::string_view program) {
  std::string_view dir, name;
  SplitDosPath(Trim(program), &dir, &name);
  std::string n = AsciiUpper(name);
  return n == "COMMAND.COM" || n == "COMMAND";
}

}  // namespace

// err falls back to out, so out has to be initialized first, as the member order in the class
// ensures.
Session::Session(DosFs& dos_, Environment& env_, Backend* backend_, Sink out_, Sink err_)
    : dos(dos_),
      env(env_),
      backend(backend_),
      out(out_ ? std::move(out_) : Discard()),
      err(err_ ? std::move(err_) : out) {}

Session::Session(const ExecContext& context)
    : ownEnvironment_(context.env),
      dos(context.dos),
      env(*ownEnvironment_),
      backend(context.backend),
      out(context.output ? context.output : Discard()),
      err(context.errors ? context.errors : out),
      readKey(context.readKey),
      clearScreen(context.clearScreen),
      interrupted(context.interrupted),
      failed(context.failed) {}

int Session::Run(std::string_view line) {
  Interpreter interpreter{*this, dos, out, err};
  return interpreter.Run(line);
}

int Session::Start(std::string_view program, std::string_view tail, int* exitCode,
                   const std::string* stdoutPath, const std::string* stdinPath) {
  program = Trim(program);
  if (IsInterpreter(program)) {
    // COMMAND.COM as a program: an interpreter of its own over a copy of the environment.
    Session child(Context(out));
    child.interactive = interactive && batch == nullptr;
    std::string_view t = TrimLeft(tail);
    int status = 0;
    // Only a leading /C runs anything: "/C DIR" passes " DIR" on, while any other tail leaves the
    // status at 0.
    if (t.size() >= 2 && t[0] == '/' && (t[1] == 'C' || t[1] == 'c')) status = child.Run(t.substr(2));
    if (exitCode) *exitCode = status;
    return kDosOk;
  }
  std::string hostPath, dosPath;
  if (int e = FindProgram(dos, env, program, &hostPath, &dosPath)) return e;
  // A .BAT whose head cannot be read counts as having no "#!" and so runs as a batch file.
  if (AsciiUpper(dosPath).ends_with(".BAT") &&
      !FileHead(dos, dosPath, 2).value_or("").starts_with("#!"))
    return RunBatch(*this, dosPath, program, tail, exitCode);
  ExecContext context = Context(out);
  if (stdinPath) context.inputPath = *stdinPath;
  // A program for DOS itself goes to the emulator, when one can run it here.
  if (IsDosExecutable(dosPath, FileHead(dos, dosPath, 4).value_or("")))
    return StartDosProgram(context, dosPath, tail, exitCode, stdoutPath);
  return StartHostProgram(context, hostPath, tail, exitCode, stdoutPath);
}

std::string Session::PromptText() const {
  // ECHO OFF typed at the prompt hides the prompt until ECHO ON.
  if (!echo) return std::string();
  // An unset PROMPT becomes an empty text, which expands as $P$G, such as "C:\TIRAX>".
  return ExpandPrompt(env.Get("PROMPT").value_or(""), dos);
}

bool Session::Interrupted() {
  // The keyboard is asked first even when the flag is set, so one call uses up both and the same
  // press isn't reported twice.
  const bool pressed = (interrupted && interrupted()) || childInterrupted_;
  childInterrupted_ = false;
  return pressed;
}

int Session::ReadKey() {
  if (!readKey) return kKeyEnd;
  const int key = readKey();
  return key < 0 ? kKeyEnd : key;
}

int Session::Ask(std::string_view question, std::string_view answers) {
  err(question);
  for (;;) {
    int key = readAnswer ? readAnswer() : ReadKey();
    if (key < 0) key = kKeyEnd;
    if (key == kKeyEnd || key == kKeyCtrlC) {
      err(key == kKeyCtrlC ? "^C\r\n" : "\r\n");
      if (key == kKeyCtrlC) NoteInterrupt();
      return key;
    }
    key = AsciiUpperKey(key);
    // The range check comes before the cast: F6 is 0x140 and would be cut to 0x40, "@". Keys that
    // are no answer are passed over in silence.
    if (key > 0 && key < 256 && answers.find(static_cast<char>(key)) != std::string_view::npos) {
      err(std::string(1, static_cast<char>(key)) + "\r\n");
      return key;
    }
  }
}

ExecContext Session::Context(Sink output) {
  ExecContext context{dos, env, backend, std::move(output), err};
  context.readKey = readKey;
  context.clearScreen = clearScreen;
  context.interrupted = interrupted;
  context.failed = failed;
  context.childInterrupted = [this] { childInterrupted_ = true; };
  return context;
}

}  // namespace platform::shell
