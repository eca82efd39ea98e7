/*
 * Implements the command-line subcommands over the token store. Each RunX takes parsed Arguments
 * and reaches the store through a Session, or through a NamedToken that keeps an OpenToken for the
 * requested token open for the whole command. It then calls the OV_ library and turns every
 * failing result into a CliError that carries an exit code and a message. A Prompter supplies
 * PINs, challenges and confirmations, either from the terminal or one line each from standard
 * input; the PIN helpers ask again after a refusal only at the terminal. kCommands ties each
 * command name to its usage, help, options, positional bounds and handler, and Commands exposes
 * that table.
 */
#include "cli/Commands.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <iostream>
#include <string>
#include <thread>

#include "cli/CliError.h"
#include "cli/Console.h"
#include "cli/Json.h"
#include "cli/Messages.h"
#include "cli/Terminal.h"
#include "cli/TokenStore.h"
#include "frontend/DisplayText.h"
#include "frontend/ClockWarnings.h"
#include "frontend/EnrollmentFailure.h"
#include "frontend/EnrollmentString.h"
#include "frontend/QrEnrollment.h"
#include "frontend/StringTable.h"
#include "frontend/TokenNaming.h"
#include "frontend/WipeBytes.h"
#ifndef _WIN32
#include "frontend/GreyImage.h"
#include "frontend/QrCodeReader.h"
#endif

namespace ov::cli {
namespace {

using frontend::LoadOVString;
using frontend::OVString;

// The store holds at most this many tokens, as the desktop application lets the user add.
constexpr std::size_t kMaxTokens = 10;
// With --next, a time-based passcode with fewer seconds left than this waits for the next step.
constexpr int32_t kFewSeconds = 5;

// Options shared by several entries of kCommands: the name, whether it takes a value, the
// placeholder for that value, and the help line.
const CommandOption kJson{"--json", false, "", "print JSON instead of text"};
const CommandOption kPinStdin{"--pin-stdin", false, "",
                           "read PINs from standard input, one line each, instead of the terminal"};
const CommandOption kYes{"--yes", false, "", "do not ask for confirmation"};

// The text without leading and trailing white space, as a view into it: secrets are trimmed
// without a copy that would outlive them unwiped.
std::string_view TrimView(std::string_view text) {
  // Each byte goes through unsigned char because std::isspace is undefined for negative char
  // values, which UTF-8 bytes above 0x7F would be.
  const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// Copies the trimmed text, so use it for names and URLs; secrets go through TrimmedSecret.
std::string Trim(std::string_view text) { return std::string(TrimView(text)); }

Secret TrimmedSecret(std::string_view text) {
  Secret secret;
  // Appending char by char keeps the trimmed text only in the Secret's storage. The source is left
  // as it was, and the caller wipes it.
  for (char c : TrimView(text)) secret.Append(c);
  return secret;
}

// The first sentence of a screen text whose second sentence points at a button.
std::string FirstSentence(std::string_view text) {
  // Keeps the text up to and including the first period that is followed by a space. For example,
  // "Done. Press OK." becomes "Done.", and text with no ". " comes back whole.
  const std::size_t end = text.find(". ");
  return std::string(end == std::string_view::npos ? text : text.substr(0, end + 1));
}

// A name as messages show it: stored names may hold line breaks or escape sequences.
std::string Quoted(const std::string& name) { return "\"" + frontend::DisplayName(name) + "\""; }

// A name in a command the message proposes, for the user to copy: in double quotes while the
// shell expands nothing there, otherwise in single quotes, so that a name such as `cmd` or $(cmd)
// is never run when the command is pasted.
std::string CommandArgument(const std::string& name) {
  const std::string shown = frontend::DisplayName(name);
  // Inside double quotes the shell still treats $, `, \, ! and " specially, so any of these
  // switches the argument to single quotes.
  if (shown.find_first_of("$`\\!\"") == std::string::npos) return "\"" + shown + "\"";
  std::string quoted = "'";
  // Inside single quotes nothing is special, but a quote cannot be escaped there. Each ' therefore
  // becomes '\'' (close, escaped quote, reopen): it's $x becomes 'it'\''s $x'.
  for (const char c : shown) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

[[noreturn]] void ThrowNotActivated(const TokenRecord& token) {
  // A token in the pending-PIN state has been activated but still has no PIN, so the user is
  // pointed at set-pin rather than activate.
  if (token.state == PENDING_PIN_STATE) {
    throw CliError(kExitRefused, "The token PIN is not set yet: run orvanti-cli set-pin " +
                                     CommandArgument(token.name) + ".");
  }
  throw CliError(kExitRefused, "This token is not activated: run orvanti-cli activate " +
                                   CommandArgument(token.name) + ".");
}

[[noreturn]] void ThrowAlreadyActivated(const std::string& name) {
  throw CliError(kExitRefused, "This token is already activated: deactivate it first with "
                               "orvanti-cli reset " + CommandArgument(name) + ".");
}

[[noreturn]] void ThrowPinAlreadySet(const std::string& name) {
  throw CliError(kExitRefused, "The token PIN is already set: change it with orvanti-cli change-pin " +
                                   CommandArgument(name) + ".");
}

// A new token does not fit into a full store.
void RefuseIfStoreFull(const std::vector<TokenRecord>& tokens, std::string_view consequence) {
  // Refuses once the store holds kMaxTokens or more. The consequence text, supplied by the caller,
  // finishes the sentence.
  if (tokens.size() < kMaxTokens) return;
  throw CliError(kExitRefused, "There are already " + std::to_string(kMaxTokens) + " tokens: " +
                                   std::string(consequence));
}

// The store, and in it the token of the name the user gave, open.
struct NamedToken {
  // Members are initialised in declaration order, so session must stay declared before name and
  // name before token. The token is closed first on destruction, while the session is still alive.
  explicit NamedToken(const std::string& requested)
      : name(session.ResolveToken(requested)), token(name) {}
  const Session session;
  const std::string name;
  const OpenToken token;
};

// The answers every token operation may give that are not particular to it.
[[noreturn]] void ThrowForResult(int32_t result, const OpenToken& token, const char* call) {
  // Info is read again at throw time so the lock and wrong-PIN texts show the counters after the
  // failed call. Both not-activated results share one message, which itself tells a missing PIN
  // apart from a missing activation.
  switch (result) {
    case OV_ERR_TOKEN_LOCKED: throw CliError(kExitLocked, LockedText(token.Info()));
    case OV_ERR_TOKEN_DEACTIVATED: throw CliError(kExitDeactivated, OVString(162));
    case OV_ERR_INVALID_PIN: throw CliError(kExitWrongPin, WrongPinText(token.Info()));
    case OV_ERR_TOKEN_NOT_ACTIVATED:
    case OV_ERR_ACTIVATION_REQUIRED: ThrowNotActivated(token.Info());
    case OV_ERR_PIN_NOT_SUPPORTED: throw CliError(kExitRefused, "This token does not use a PIN.");
    default: ThrowUnexpected(result, call);
  }
}

// Asks for and checks the PIN of a token that needs one. A right PIN that must now be changed
// comes back with changeDue set; the PIN stays verified for this process.
Secret VerifyPin(const OpenToken& token, Prompter& prompter, bool& changeDue) {
  const TokenRecord info = token.Info();
  // State and lock are checked before the prompt so that nobody is asked for a PIN that cannot
  // succeed.
  if (info.state != ACTIVATED_STATE) ThrowNotActivated(info);
  if (info.IsLockedNow()) throw CliError(kExitLocked, LockedText(info));
  if (const std::string attempts = AttemptsText(info); !attempts.empty()) {
    // Goes to standard error, like every prompt and notice here, so standard output carries only
    // results.
    std::cerr << attempts << "\n";
  }
  Secret pin = prompter.ReadSecret(OVString(158));
  // An empty PIN is refused before the library is called.
  if (pin.empty()) throw CliError(kExitBadInput, OVString(165));
  const int32_t result = OV_ValidatePinA(pin.c_str());
  changeDue = result == OV_ERR_CHANGE_PIN_REQUIRED;
  // The PIN is returned even when a change is due, so the caller can pass it to ChangePin as the
  // current PIN.
  if (result == OV_OK || changeDue) return pin;
  // The library's invalid-parameter answer is reported as a wrong PIN, with the wrong-PIN exit
  // code.
  if (result == OV_ERR_INVALID_PARAM) throw CliError(kExitWrongPin, OVString(160));
  ThrowForResult(result, token, "OV_ValidatePin");
}

// Checks a new PIN as the PIN screens do: its length is the policy's, and the library accepts it.
bool IsAcceptablePin(const TokenRecord& info, const Secret& pin) {
  // The length must match pinLength exactly: with a pinLength of 6, a 5-digit PIN is refused
  // without calling the library, because && stops there.
  return static_cast<int32_t>(pin.size()) == info.pinLength && OV_SetPinValidationA(pin.c_str()) == OV_OK;
}

// Sets the first PIN of a token waiting for one. At the terminal the PIN is asked twice and asked
// again after a refusal; an empty answer leaves the PIN for later when that is allowed (false).
// From standard input one line is taken and a refusal is final.
bool SetFirstPin(const OpenToken& token, Prompter& prompter, bool mayPostpone) {
  const TokenRecord info = token.Info();
  const bool interactive = !prompter.SecretsFromStdin();
  if (interactive) std::cerr << PinRuleText(info) << "\n";
  for (;;) {
    Secret pin = prompter.ReadSecret(OVString(129));
    // Only at the terminal does an empty answer mean give up or postpone. An empty line from
    // standard input goes on to the checks below.
    if (pin.empty() && interactive) {
      if (mayPostpone) return false;
      throw CliError(kExitCancelled, "No PIN was set.");
    }
    if (!IsAcceptablePin(info, pin)) {
      if (!interactive) throw CliError(kExitBadInput, OVString(165));
      std::cerr << OVString(165) << "\n";
      continue;
    }
    // The confirmation is asked only after the checks pass, and only at the terminal; a mismatch
    // starts the whole question again.
    if (interactive && prompter.ReadSecret(OVString(130)).View() != pin.View()) {
      std::cerr << OVString(167) << "\n";
      continue;
    }
    const int32_t result = OV_SetPinA(pin.c_str());
    if (result == OV_OK) return true;
    // The library refused a PIN that passed the checks above: at the terminal the user is asked
    // again, from standard input the command ends.
    if (result == OV_ERR_INVALID_PARAM && interactive) {
      std::cerr << OVString(165) << "\n";
      continue;
    }
    if (result == OV_ERR_INVALID_PARAM) throw CliError(kExitBadInput, OVString(165));
    // The PIN was set in the meantime, so the state read at the start is out of date.
    if (result == OV_ERR_PIN_ALREADY_SET) ThrowPinAlreadySet(token.Name());
    ThrowForResult(result, token, "OV_SetPin");
  }
}

// After activation or enrollment: a token that needs a PIN gets it now when someone can give it
// (an empty answer at the terminal leaves it for later), otherwise the user is told how to.
void OfferFirstPin(const OpenToken& token, Prompter& prompter) {
  if (!token.Info().pinRequired) return;
  // A PIN can be given now either from standard input or at a terminal that can ask. Otherwise
  // only the closing hint is printed.
  if (prompter.SecretsFromStdin() || prompter.CanAsk()) {
    if (!prompter.SecretsFromStdin()) std::cerr << OVString(128) << " (leave empty to set it later).\n";
    // mayPostpone is true, so false means an empty answer at the terminal, and control falls
    // through to the same hint.
    if (SetFirstPin(token, prompter, true)) {
      std::cerr << "The token PIN is set.\n";
      return;
    }
  }
  std::cerr << "Set the token PIN later with: orvanti-cli set-pin " << CommandArgument(token.Name())
            << "\n";
}

// Replaces a verified PIN. At the terminal the new PIN is asked twice and again after a refusal
// (an empty answer gives up); from standard input one line is taken.
void ChangePin(const OpenToken& token, Prompter& prompter, const Secret& current) {
  const TokenRecord info = token.Info();
  const bool interactive = !prompter.SecretsFromStdin();
  if (interactive) std::cerr << PinRuleText(info) << "\n";
  for (;;) {
    Secret fresh = prompter.ReadSecret(OVString(153));
    if (fresh.empty() && interactive) throw CliError(kExitCancelled, "The token PIN was not changed.");
    const char* refusal = nullptr;
    // The checks run from cheapest to costliest: the length, then equality with the current PIN,
    // then the library rule, and the confirmation last, so nobody retypes a PIN that is already
    // refused.
    if (static_cast<int32_t>(fresh.size()) != info.pinLength) {
      refusal = OVString(165);
    } else if (fresh.View() == current.View()) {
      refusal = OVString(172);
    } else if (OV_SetPinValidationA(fresh.c_str()) != OV_OK) {
      refusal = OVString(165);
    } else if (interactive && prompter.ReadSecret(OVString(154)).View() != fresh.View()) {
      refusal = OVString(167);
    }
    if (refusal == nullptr) {
      const int32_t result = OV_ChangePinA(current.c_str(), fresh.c_str());
      if (result == OV_OK) {
        // Only the first sentence of the screen text is printed; its second sentence points at a
        // button.
        std::cout << FirstSentence(OVString(138)) << "\n";
        return;
      }
      // A refusal of the new PIN becomes an ordinary refusal and is asked again at the terminal;
      // any other result ends the command through ThrowForResult.
      if (result != OV_ERR_INVALID_PARAM && result != OV_ERR_INVALID_PIN) {
        ThrowForResult(result, token, "OV_ChangePin");
      }
      refusal = OVString(165);
    }
    // From standard input every refusal is final, with the bad-input exit code.
    if (!interactive) throw CliError(kExitBadInput, refusal);
    std::cerr << refusal << "\n";
  }
}

// Opens the verified state an operation on an activated token with a PIN needs.
void AuthenticateIfNeeded(const OpenToken& token, Prompter& prompter) {
  const TokenRecord info = token.Info();
  // Only an activated token that uses a PIN is verified. Other states go on, and the operation's
  // own result decides.
  if (info.state != ACTIVATED_STATE || !info.pinRequired) return;
  bool changeDue = false;
  // A due PIN change is ignored here: rename, reset and delete go ahead with the verified PIN.
  VerifyPin(token, prompter, changeDue);
}

// A confirmation for a step that cannot be undone; --yes answers it.
void RequireConfirmation(const Arguments& args, Prompter& prompter, const char* warning,
                         std::string_view question) {
  // --yes skips the warning as well as the question.
  if (args.Has("--yes")) return;
  std::cerr << warning << "\n";
  if (!prompter.Confirm(question)) {
    // Any answer other than yes from Confirm leaves the token untouched and ends with the
    // cancelled exit code.
    throw CliError(kExitCancelled, "Nothing was changed (confirm at a terminal, or pass --yes).");
  }
}

void PrintTokenJson(const TokenRecord& token, bool details, std::string_view indent) {
  JsonObject object(std::cout, indent);
  object.String("name", token.name);
  object.String("state", StateKey(token.state));
  object.Number("stateCode", token.state);
  object.OptionalString("mode", token.mode);
  object.Bool("pinRequired", token.pinRequired);
  object.Bool("locked", token.IsLockedNow());
  // While the token is not locked, lockTimeLeft is reported as 0, so a leftover value is never
  // shown.
  object.Number("lockTimeLeft", token.IsLockedNow() ? token.lockTimeLeft : 0);
  // list prints only the short form; info passes details to add the policy, serial, lengths and
  // PIN counters.
  if (!details) return;
  object.String("policy", token.policy);
  object.String("policyLevel", token.policyLevel);
  object.String("serialNumber", token.serialNumber);
  object.String("version", token.sdkVersion);
  object.Number("pinLength", token.pinLength);
  object.Number("challengeLength", token.challengeLength);
  object.Number("timeStep", token.timeStep);
  object.Number("maxAttacks", token.maxAttacks);
  object.Number("badPinCount", token.badPinCount);
}

// Display width of UTF-8 text: one column per character.
std::size_t Width(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

std::string LockColumn(const TokenRecord& token) {
  if (!token.IsLockedNow()) return "-";
  return std::to_string(MinutesLeft(token)) + " min";
}

// ---------------------------------------------------------------------------------------------

int RunList(const Arguments& args) {
  const Session session;
  std::vector<TokenRecord> tokens = session.ListTokens();
  // By name, ignoring case, so that the order does not depend on where the store put a file.
  auto folded = [](std::string name) {
    // The lambda takes the name by value, so lowering its case leaves the record untouched.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
  };
  std::sort(tokens.begin(), tokens.end(), [&](const TokenRecord& a, const TokenRecord& b) {
    // The folded name sorts first and the original breaks ties. Bob, alice and ALICE sort as
    // ALICE, alice, Bob, because 'A' sorts before 'a'.
    return std::pair(folded(a.name), a.name) < std::pair(folded(b.name), b.name);
  });
  if (args.Has("--json")) {
    std::cout << "[";
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      // Every element but the first is preceded by a comma. An empty list prints "[]", and a
      // filled one puts the closing bracket on its own line.
      std::cout << (i == 0 ? "\n  " : ",\n  ");
      PrintTokenJson(tokens[i], false, "  ");
    }
    std::cout << (tokens.empty() ? "]\n" : "\n]\n");
    return kExitOk;
  }
  if (tokens.empty()) {
    std::cout << "No tokens yet. Create one with: orvanti-cli new NAME\n";
    return kExitOk;
  }
  const std::vector<std::string> headers = {"NAME", "STATE", "MODE", "PIN", "LOCKED"};
  std::vector<std::vector<std::string>> rows;
  for (const TokenRecord& token : tokens) {
    rows.push_back({frontend::DisplayName(token.name), StateName(token.state), ModeName(token),
                    OVString(token.pinRequired ? 207 : 208), LockColumn(token)});
  }
  std::vector<std::size_t> widths(headers.size());
  for (std::size_t c = 0; c < headers.size(); ++c) {
    // Each column is as wide as its widest cell or header, counted in characters rather than
    // bytes.
    widths[c] = Width(headers[c]);
    for (const auto& row : rows) widths[c] = std::max(widths[c], Width(row[c]));
  }
  auto printRow = [&](const std::vector<std::string>& row) {
    for (std::size_t c = 0; c < row.size(); ++c) {
      std::cout << row[c];
      // Pads to the column width plus two spaces between columns. A width of 5 and the cell "Bob"
      // give 4 spaces. The last column is not padded.
      if (c + 1 < row.size()) std::cout << std::string(widths[c] - Width(row[c]) + 2, ' ');
    }
    std::cout << "\n";
  };
  printRow(headers);
  for (const auto& row : rows) printRow(row);
  return kExitOk;
}

// From the token list: showing a token does not open it, which would derive its keys and save it.
int RunInfo(const Arguments& args) {
  const Session session;
  const TokenRecord info = session.FindToken(args.positionals[0]);
  if (args.Has("--json")) {
    PrintTokenJson(info, true, "");
    std::cout << "\n";
    return kExitOk;
  }
  auto line = [](std::string_view label, const std::string& value) {
    // Labels are padded to 18 columns, and a longer label gets one space. "Token:" (6 bytes) gets
    // 12.
    std::cout << label << std::string(label.size() < 18 ? 18 - label.size() : 1, ' ') << value << "\n";
  };
  line("Token:", frontend::DisplayName(info.name));
  line("State:", StateName(info.state));
  line(OVString(118), ModeName(info));
  line(OVString(119), info.policy);
  line(OVString(173), info.policyLevel);
  line(OVString(120), OVString(info.pinRequired ? 207 : 208));
  if (!info.serialNumber.empty()) line(OVString(122), frontend::DisplayName(info.serialNumber));
  // The time step and the challenge length are shown only for the modes that use them, and the
  // wrong-PIN count only when a limit exists.
  if (info.IsMode(OV_MODE_TEXT_TIME_SYNCHRONOUS)) line("Time step:", std::to_string(info.timeStep) + " s");
  if (info.IsMode(OV_MODE_TEXT_CHALLENGE_RESPONSE)) {
    line("Challenge length:", std::to_string(info.challengeLength));
  }
  if (info.maxAttacks > 0) {
    line("Wrong PINs:", std::to_string(info.badPinCount) + " of " + std::to_string(info.maxAttacks));
  }
  if (info.IsLockedNow()) line("Locked:", LockedText(info));
  line(OVString(124), info.sdkVersion);
  return kExitOk;
}

int RunNew(const Arguments& args) {
  // The name is trimmed and checked before the store is opened, so a blank name touches nothing.
  const std::string name = Trim(args.positionals[0]);
  if (name.empty()) throw CliError(kExitBadInput, OVString(166));
  const Session session;
  const std::vector<TokenRecord> tokens = session.ListTokens();
  for (const TokenRecord& token : tokens) {
    // The duplicate check comes before the full-store check, so a repeated name is reported as
    // such even in a full store.
    if (SameTokenName(token.name, name)) throw CliError(kExitBadInput, OVString(191));
  }
  RefuseIfStoreFull(tokens, "delete one before adding another.");
  // Opening a name that is not in the store is what creates the token; the object is not used
  // after this.
  const OpenToken token(name);
  std::cout << "Created token " << Quoted(name) << ". Activate it with: orvanti-cli activate "
            << CommandArgument(name) << "\n";
  return kExitOk;
}

int RunActivate(const Arguments& args) {
  const NamedToken opened(args.positionals[0]);
  const OpenToken& token = opened.token;
  // Only a token in the installed state can be activated; any later state needs reset first.
  if (token.Info().state != INSTALLED_STATE) ThrowAlreadyActivated(opened.name);
  const std::optional<std::string> policy = args.Value("--policy");
  char code[OV_ACTIVATION_CODE_SIZE] = {};
  // An empty --policy counts as no policy, and the library is passed null.
  const int32_t result =
      OV_GenerateActivationCodeA(policy && !policy->empty() ? policy->c_str() : nullptr, code);
  if (result == OV_ERR_INVALID_PARAM) throw CliError(kExitBadInput, OVString(194));
  if (result != OV_OK) ThrowForResult(result, token, "OV_GenerateActivationCode");
  std::cerr << OVString(131) << ":\n";
  // The code alone goes to standard output. std::endl flushes it before the PIN prompt, so a pipe
  // receives it at once.
  std::cout << code << std::endl;
  std::cerr << "Use the Activation Code to activate the token on your device.\n";

  Prompter prompter(args.Has("--pin-stdin"));
  OfferFirstPin(token, prompter);
  return kExitOk;
}

int RunSetPin(const Arguments& args) {
  const NamedToken opened(args.positionals[0]);
  const OpenToken& token = opened.token;
  const TokenRecord info = token.Info();
  // Order matters: not activated, then no PIN used, then PIN already set. Only the state that is
  // waiting for its first PIN goes on.
  if (info.state == INSTALLED_STATE) ThrowNotActivated(info);
  if (!info.pinRequired) throw CliError(kExitRefused, "This token does not use a PIN.");
  if (info.state == ACTIVATED_STATE) ThrowPinAlreadySet(opened.name);
  Prompter prompter(args.Has("--pin-stdin"));
  // mayPostpone is false here, so an empty answer at the terminal cancels instead of postponing.
  SetFirstPin(token, prompter, false);
  std::cout << "The token PIN is set.\n";
  return kExitOk;
}

// The challenge of a challenge-response token: the option, or asked at the terminal.
std::string ReadChallenge(const Arguments& args, const TokenRecord& info, Prompter& prompter) {
  std::string challenge = args.Value("--challenge").value_or("");
  // The terminal is asked only when the option is absent. A given but empty --challenge stays
  // empty and is refused below.
  if (!args.Value("--challenge")) challenge = Trim(prompter.ReadLine(OVString(140)));
  if (challenge.empty()) throw CliError(kExitBadInput, OVString(176));
  // The length must equal the token's challengeLength exactly, and the message names that length.
  if (static_cast<int32_t>(challenge.size()) != info.challengeLength) {
    throw CliError(kExitBadInput, LoadOVString(196, info.challengeLength));
  }
  return challenge;
}

int32_t HostIndex(const Arguments& args) {
  const std::optional<std::string> text = args.Value("--host");
  // 0 when --host is absent, and that 0 is passed to the library as it is.
  if (!text) return 0;
  int32_t host = 0;
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), host);
  // The whole text must parse and lie between 1 and 9. "3x" fails because end stops before the x,
  // and "0" fails the range.
  if (error != std::errc() || end != text->data() + text->size() || host < 1 || host > 9) {
    throw CliError(kExitBadInput, "The host number must be 1 to 9.");
  }
  return host;
}

int32_t RemainingSeconds() {
  int32_t seconds = 0;
  // -1 stands for an unknown time left, and callers treat any negative value that way.
  return OV_GetRemainingTickCount(&seconds) == OV_OK ? seconds : -1;
}

// Waits until a time step begins: the seconds left jump up when it does.
void WaitForNextStep() {
  int32_t last = RemainingSeconds();
  if (last < 0) return;
  // Sleeps until about one second is left, then polls every 100 ms, at most 40 times (about 4 s).
  // With 3 s left, it sleeps 2 s and returns once a reading exceeds the last one.
  std::this_thread::sleep_for(std::chrono::seconds(std::max(last - 1, 0)));
  for (int polls = 0; polls < 40; ++polls) {
    const int32_t now = RemainingSeconds();
    // A rise in the seconds left means a new step has begun; a failed reading ends the wait early.
    if (now < 0 || now > last) return;
    last = now;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

int RunCode(const Arguments& args) {
  const NamedToken opened(args.positionals[0]);
  const OpenToken& token = opened.token;
  TokenRecord info = token.Info();
  // The state is checked before any PIN is asked.
  if (info.state != ACTIVATED_STATE) ThrowNotActivated(info);
  Prompter prompter(args.Has("--pin-stdin"));
  if (info.pinRequired) {
    bool changeDue = false;
    const Secret pin = VerifyPin(token, prompter, changeDue);
    if (changeDue) {
      // When nobody can give a new PIN now, the command refuses instead of issuing a passcode.
      if (prompter.SecretsFromStdin() || !prompter.CanAsk()) {
        throw CliError(kExitRefused, "The token PIN must be changed before the next passcode: run "
                                     "orvanti-cli change-pin " + CommandArgument(opened.name) + ".");
      }
      std::cerr << "The token PIN must be changed now.\n";
      ChangePin(token, prompter, pin);
    }
  }
  std::string challenge;
  if (info.IsMode(OV_MODE_TEXT_CHALLENGE_RESPONSE)) challenge = ReadChallenge(args, info, prompter);
  // An empty challenge is passed as null, which every mode other than challenge-response gets.
  const char* challengeArg = challenge.empty() ? nullptr : challenge.c_str();
  const int32_t host = HostIndex(args);
  const bool timeBased = info.IsMode(OV_MODE_TEXT_TIME_SYNCHRONOUS);
  if (timeBased && args.Has("--next")) {
    const int32_t left = RemainingSeconds();
    // Waits only when the time left is known and below kFewSeconds, and only for a time-based
    // token with --next.
    if (left >= 0 && left < kFewSeconds) WaitForNextStep();
  }

  int32_t length = 0;
  // The first call, with a null buffer, only reports the length. The buffer then gets one more
  // byte for the terminator, and resize drops it.
  int32_t result = OV_GenerateOtpA(challengeArg, host, nullptr, &length);
  if (result == OV_OK) {
    std::string passcode(static_cast<std::size_t>(length) + 1, '\0');
    result = OV_GenerateOtpA(challengeArg, host, passcode.data(), &length);
    if (result == OV_OK) {
      passcode.resize(static_cast<std::size_t>(length));
      // The passcode alone goes to standard output, flushed.
      std::cout << passcode << std::endl;
      if (timeBased) {
        // The seconds left are read again after the passcode is made, so they are current.
        std::cerr << OVString(177) << " " << RemainingSeconds() << " " << OVString(214) << "\n";
        if (const std::string clock = frontend::ClockStatusText(); !clock.empty()) {
          std::cerr << clock << "\n";
        }
      }
      return kExitOk;
    }
  }
  // An invalid-parameter result is blamed on the challenge when one was given, then on the host
  // number, and otherwise reported as unexpected.
  if (result == OV_ERR_INVALID_PARAM && challengeArg != nullptr) {
    throw CliError(kExitBadInput, OVString(164));
  }
  if (result == OV_ERR_INVALID_PARAM && host != 0) {
    throw CliError(kExitBadInput, "This token does not take that host number.");
  }
  ThrowForResult(result, token, "OV_GenerateOtp");
}

int RunChangePin(const Arguments& args) {
  const NamedToken opened(args.positionals[0]);
  const OpenToken& token = opened.token;
  const TokenRecord info = token.Info();
  // A token without a PIN is refused before anything is asked.
  if (!info.pinRequired) throw CliError(kExitRefused, "This token does not use a PIN.");
  Prompter prompter(args.Has("--pin-stdin"));
  bool changeDue = false;
  // changeDue does not matter here: the PIN is changed either way.
  const Secret current = VerifyPin(token, prompter, changeDue);
  ChangePin(token, prompter, current);
  return kExitOk;
}

int RunRename(const Arguments& args) {
  // The new name is checked before the store is opened.
  const std::string newName = Trim(args.positionals[1]);
  if (newName.empty()) throw CliError(kExitBadInput, OVString(202));
  const NamedToken opened(args.positionals[0]);
  const OpenToken& token = opened.token;
  const TokenRecord info = token.Info();
  if (info.state != ACTIVATED_STATE) ThrowNotActivated(info);
  Prompter prompter(args.Has("--pin-stdin"));
  AuthenticateIfNeeded(token, prompter);
  // The library renames the token the OpenToken holds; duplicate and invalid names get their own
  // messages.
  const int32_t result = OV_ChangeTokenNameA(ToLibraryText(newName, "The new name").c_str());
  if (result == OV_ERR_DUPLICATE_TOKEN_NAME) throw CliError(kExitBadInput, OVString(191));
  if (result == OV_ERR_INVALID_PARAM) throw CliError(kExitBadInput, OVString(192));
  if (result != OV_OK) ThrowForResult(result, token, "OV_ChangeTokenName");
  std::cout << FirstSentence(OVString(136)) << "\n";
  return kExitOk;
}

int RunReset(const Arguments& args) {
  const NamedToken opened(args.positionals[0]);
  const OpenToken& token = opened.token;
  // Deactivating a token that is not activated succeeds without asking anything.
  if (token.Info().state == INSTALLED_STATE) {
    std::cout << "The token is not activated; nothing to deactivate.\n";
    return kExitOk;
  }
  Prompter prompter(args.Has("--pin-stdin"));
  // The confirmation comes before the PIN, so declining it never asks for a PIN.
  RequireConfirmation(args, prompter, OVString(142), "Deactivate " + Quoted(opened.name) + "?");
  AuthenticateIfNeeded(token, prompter);
  const int32_t result = OV_ResetToken();
  if (result != OV_OK) ThrowForResult(result, token, "OV_ResetToken");
  std::cout << "The token " << Quoted(opened.name) << " is deactivated. Activate it again to use it.\n";
  return kExitOk;
}

int RunDelete(const Arguments& args) {
  const NamedToken opened(args.positionals[0]);
  const OpenToken& token = opened.token;
  Prompter prompter(args.Has("--pin-stdin"));
  // Delete works in any state; a PIN is asked only when the token is activated and uses one.
  RequireConfirmation(args, prompter, OVString(145), "Delete " + Quoted(opened.name) + "?");
  AuthenticateIfNeeded(token, prompter);
  const int32_t result = OV_DeleteToken();
  if (result != OV_OK) ThrowForResult(result, token, "OV_DeleteToken");
  std::cout << "The token " << Quoted(opened.name) << " is deleted.\n";
  return kExitOk;
}

int RunImportLegacy(const Arguments& args) {
  const Session session;
  // This snapshot serves both the full-store check and telling afterwards which tokens the import
  // added.
  const std::vector<TokenRecord> before = session.ListTokens();
  RefuseIfStoreFull(before, "nothing was imported.");
  std::string name;
  if (!args.positionals.empty()) {
    name = Trim(args.positionals[0]);
    if (name.empty()) throw CliError(kExitBadInput, OVString(166));
  } else {
    std::vector<std::string> names;
    for (const TokenRecord& token : before) names.push_back(token.name);
    // Without a name, one is made up that differs from every name in the store.
    name = frontend::GetUniqueTokenName(names);
  }
  const int32_t result = OV_ImportLegacyTokenDataA(ToLibraryText(name, "The name").c_str());
  // Both results are reported with the same bad-name message.
  if (result == OV_ERR_NOT_INITIALIZED || result == OV_ERR_INVALID_PARAM) {
    throw CliError(kExitBadInput, OVString(166));
  }
  if (result != OV_OK) ThrowUnexpected(result, "OV_ImportLegacyTokenData");
  int imported = 0;
  for (const TokenRecord& token : session.ListTokens()) {
    // A token is new when no name in the snapshot matches it exactly; each new one is reported.
    const bool known = std::any_of(before.begin(), before.end(),
                                   [&](const TokenRecord& old) { return old.name == token.name; });
    if (known) continue;
    std::cout << "Imported the earlier token as " << Quoted(token.name) << ".\n";
    ++imported;
  }
  if (imported == 0) std::cout << "There was no earlier token to import.\n";
  return kExitOk;
}


// The soft PIN ("OTP PIN") rule the enrollment server sent.
std::string SoftPinRuleText(int32_t minimum, int32_t maximum, int32_t complexity) {
  // A nonzero complexity selects the other pair of texts, and equal bounds select the form with a
  // single length.
  if (complexity != 0) {
    return minimum == maximum ? LoadOVString(232, minimum) : LoadOVString(216, minimum, maximum);
  }
  return minimum == maximum ? LoadOVString(218, minimum) : LoadOVString(190, minimum, maximum);
}

// The soft PIN the server asks for: at the terminal asked twice and again after a refusal; from
// standard input one line, refused for good when it breaks the rule.
Secret ReadSoftPin(Prompter& prompter, int32_t minimum, int32_t maximum, int32_t complexity) {
  const bool interactive = !prompter.SecretsFromStdin();
  std::cerr << SoftPinRuleText(minimum, maximum, complexity) << "\n";
  for (;;) {
    Secret softPin = prompter.ReadSecret(OVString(151));
    // An empty answer at the terminal is asked again with no message; there is no way to give up
    // here with an empty answer.
    if (softPin.empty() && interactive) continue;
    const char* refusal = nullptr;
    // The library checks the soft PIN against the bounds and complexity the server sent.
    if (OV_SetOTPValidationA(softPin.c_str(), minimum, maximum, complexity) != OV_OK) {
      refusal = OVString(195);
    } else if (interactive && prompter.ReadSecret(OVString(227)).View() != softPin.View()) {
      refusal = OVString(215);
    }
    if (refusal == nullptr) return softPin;
    if (!interactive) throw CliError(kExitBadInput, refusal);
    std::cerr << refusal << "\n";
  }
}

struct EnrollmentSource {
  std::string url;
  std::string userId;
  std::optional<Secret> password;
};

// Takes URL, user ID and password from an enrollment string, typed or read from a QR code alike.
void ApplyEnrollmentString(std::string_view text, EnrollmentSource& source) {
  auto parsed = frontend::ParseEnrollmentString(TrimView(text));
  if (!parsed) throw CliError(kExitBadInput, "The enrollment string does not meet requirements.");
  source.url = parsed->url;
  // A missing user ID becomes empty, so ReadEnrollmentSource asks for one later.
  source.userId = parsed->userId.value_or("");
  if (parsed->passphrase) {
    source.password = TrimmedSecret(*parsed->passphrase);
    // Once the passphrase is copied into the Secret, the parsed copy is wiped.
    ov::frontend::WipeBytes(parsed->passphrase->data(), parsed->passphrase->size());
  }
}

#ifndef _WIN32
// The image of --qr: a file, or with "-" all of standard input.
frontend::DecodedImage ReadQrImage(const std::string& path) {
  if (path != "-") return frontend::ReadGreyImageFile(path);
  std::vector<std::uint8_t> bytes;
  char buffer[65536];
  // The final read fails short of a full buffer, but gcount still holds its bytes, so the loop
  // runs once more and ends only when nothing was read.
  while (std::cin.read(buffer, sizeof buffer) || std::cin.gcount() > 0) {
    // The limit is checked before the bytes are appended, so input that would exceed
    // kMaxImageFileBytes is never kept whole.
    if (bytes.size() + static_cast<std::size_t>(std::cin.gcount()) > frontend::kMaxImageFileBytes) {
      frontend::DecodedImage tooLarge;
      tooLarge.error = frontend::ImageError::TooLarge;
      return tooLarge;
    }
    bytes.insert(bytes.end(), buffer, buffer + std::cin.gcount());
  }
  // Clears the end-of-file state the loop leaves on std::cin.
  std::cin.clear();
  return frontend::DecodeGreyImage(bytes);
}

// The enrollment string of the first QR code in the image that holds one; says which code it was
// when there were several.
void ApplyQrCode(const std::string& path, EnrollmentSource& source) {
  const frontend::DecodedImage decoded = ReadQrImage(path);
  if (decoded.error != frontend::ImageError::None) {
    throw CliError(kExitBadInput, OVString(frontend::ImageErrorStringId(decoded.error)));
  }
  std::vector<std::string> texts = frontend::ReadQrCodes(decoded.image);
  const frontend::QrEnrollment found = frontend::FindQrEnrollment(texts);
  const std::string message = frontend::QrEnrollmentMessage(found);
  // Any outcome other than Found is an error whose text is the message. A Found outcome may still
  // come with a message naming which of several codes was used.
  if (found.outcome != frontend::QrEnrollment::Outcome::Found) throw CliError(kExitBadInput, message);
  if (!message.empty()) std::cerr << message << "\n";
  ApplyEnrollmentString(found.enrollmentString, source);
}
#endif

// --qr excludes --enrollment-string, an image on standard input excludes --password-stdin (the
// image takes all of it), and --qr needs the Linux program: usage errors, told before the token
// store is touched.
void CheckEnrollmentOptions(const Arguments& args) {
  const std::optional<std::string> qr = args.Value("--qr");
  if (!qr) return;
  // The two conflicts are reported first; on Windows any --qr then ends in the third error.
  if (args.Value("--enrollment-string")) throw CliError(kExitBadInput, OVString(716));
  if (*qr == "-" && args.Has("--password-stdin")) throw CliError(kExitBadInput, OVString(717));
#ifdef _WIN32
  throw CliError(kExitBadInput, OVString(712));
#endif
}

// URL, user ID and perhaps the password: from the options, or from an enrollment string (typed,
// or in a QR code), whose values the options override.
EnrollmentSource ReadEnrollmentSource(const Arguments& args, Prompter& prompter) {
  EnrollmentSource source;
  // The enrollment string, if given, is applied first, and everything set after it overrides it.
  if (auto text = args.Value("--enrollment-string")) {
    // "-": the string is the next line of standard input, out of sight of other users.
    constexpr std::size_t kEnrollmentStringCapacity = 4096;
    const Secret fromStdin =
        *text == "-" ? Prompter::ReadStandardInputLine(kEnrollmentStringCapacity) : Secret();
    try {
      ApplyEnrollmentString(*text == "-" ? fromStdin.View() : *text, source);
    } catch (...) {
      // The option's text is wiped whether applying it throws or succeeds.
      ov::frontend::WipeBytes(text->data(), text->size());
      throw;
    }
    ov::frontend::WipeBytes(text->data(), text->size());
  }
  const std::optional<std::string> qr = args.Value("--qr");
#ifndef _WIN32
  if (qr) ApplyQrCode(*qr, source);
#endif
  // --url and --user override values from the string or the QR code.
  if (const auto url = args.Value("--url")) source.url = *url;
  if (const auto user = args.Value("--user")) source.userId = *user;
  source.url = Trim(source.url);
  if (source.url.empty()) throw CliError(kExitBadInput, "Give the enrollment URL with --url or --enrollment-string.");
  if (!source.url.starts_with("https://") || source.url.size() == std::string_view("https://").size()) {
    throw CliError(kExitBadInput, OVString(169));
  }
  // The user saw no string: the server it names is shown before anything is sent to it.
  if (qr) std::cerr << OVString(711) << " " << frontend::DisplayName(source.url) << "\n";
  // The user ID and the password are asked only when neither the options nor the string supplied
  // them.
  if (source.userId.empty()) source.userId = prompter.ReadLine(OVString(116));
  source.userId = Trim(source.userId);
  if (!source.password) {
    source.password = TrimmedSecret(prompter.ReadSecret(OVString(117)).View());
  }
  // Both the user ID and the password must be non-empty after trimming.
  if (source.userId.empty() || source.password->empty()) throw CliError(kExitBadInput, OVString(170));
  return source;
}

int32_t TimeOut(const Arguments& args) {
  const std::optional<std::string> text = args.Value("--timeout");
  // 0 when --timeout is absent, and that 0 is passed to the library. Given values must parse whole
  // and be at least 1.
  if (!text) return 0;
  int32_t seconds = 0;
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), seconds);
  if (error != std::errc() || end != text->data() + text->size() || seconds < 1) {
    throw CliError(kExitBadInput, "The time-out is a number of seconds above 0.");
  }
  return seconds;
}

// The failure text, after the sentence that names the kind of failure when the library knows it.
std::string EnrollmentFailedText() {
  const int reason = frontend::EnrollmentFailureStringId(frontend::LastEnrollmentFailure());
  // A reason of 0 means the kind of failure is unknown, so only the general text is shown.
  if (reason == 0) return OVString(189);
  return std::string(OVString(reason)) + " " + OVString(189);
}

[[noreturn]] void ThrowEnrollmentFailure(int32_t result) {
  switch (result) {
    case OV_ERR_INVALID_PARAM:
      throw CliError(kExitBadInput, "The enrollment URL, user ID, password or OTP PIN does not meet requirements.");
    case OV_ERR_OPERATION_FAILED:
      throw CliError(kExitEnrollment, EnrollmentFailedText());
    case OV_ERR_SOFT_PIN_REQUIRED:
      throw CliError(kExitEnrollment, "The enrollment server asks for an OTP PIN.");
    case OV_ERR_SOFT_PIN_NOT_ALLOWED:
      throw CliError(kExitEnrollment, "The enrollment server does not take an OTP PIN.");
    default: ThrowUnexpected(result, "OV_PerformAutoEnrollment");
  }
}

// Runs the exchange; when the server asks for a soft PIN, asks for one and runs it again from the
// start.
void PerformAutoEnrollment(const EnrollmentSource& source, int32_t timeOut, Prompter& prompter) {
  // Converted once, then used for both calls below.
  const std::string url = ToLibraryText(source.url, "The URL");
  const std::string userId = ToLibraryText(source.userId, "The user ID");
  int32_t minimum = 0, maximum = 0, complexity = 0;
  // The first attempt sends no soft PIN. When the server wants one, the library fills minimum,
  // maximum and complexity.
  int32_t result = OV_PerformAutoEnrollmentA(url.c_str(), userId.c_str(),
                                             source.password->c_str(), nullptr, nullptr, timeOut,
                                             &minimum, &maximum, &complexity);
  if (result == OV_ERR_SOFT_PIN_REQUIRED) {
    const Secret softPin = ReadSoftPin(prompter, minimum, maximum, complexity);
    // The second attempt starts over with the soft PIN; its result, whatever it is, is final.
    result = OV_PerformAutoEnrollmentA(url.c_str(), userId.c_str(),
                                       source.password->c_str(), softPin.c_str(), nullptr, timeOut,
                                       &minimum, &maximum, &complexity);
  }
  if (result != OV_OK) ThrowEnrollmentFailure(result);
}

int RunEnroll(const Arguments& args) {
  const std::string name = Trim(args.positionals[0]);
  if (name.empty()) throw CliError(kExitBadInput, OVString(166));
  // Option conflicts are reported before the store is opened.
  CheckEnrollmentOptions(args);
  // --password-stdin puts the password, the soft PIN and the token PIN all on standard input.
  Prompter prompter(args.Has("--password-stdin"));
  const int32_t timeOut = TimeOut(args);

  const Session session;
  const std::vector<TokenRecord> tokens = session.ListTokens();
  std::string tokenName = name;
  bool created = true;
  for (const TokenRecord& token : tokens) {
    if (!SameTokenName(token.name, name)) continue;
    // An existing token of the same name is reused only in the installed state, under its stored
    // spelling.
    if (token.state != INSTALLED_STATE) ThrowAlreadyActivated(token.name);
    tokenName = token.name;
    created = false;
  }
  // The full-store check applies only when a new token will be made.
  if (created) RefuseIfStoreFull(tokens, "delete one before adding another.");
  // Input is read before the token is opened, which creates a new one, so a bad URL or a missing
  // password leaves no token behind.
  const EnrollmentSource source = ReadEnrollmentSource(args, prompter);
  const OpenToken token(tokenName);
  try {
    PerformAutoEnrollment(source, timeOut, prompter);
  } catch (const CliError&) {
    // A token made for this enrollment goes again; one that existed stays as it was.
    if (created) OV_DeleteToken();
    throw;
  }
  const TokenRecord info = token.Info();
  std::cout << "The token " << Quoted(tokenName) << " is enrolled";
  if (!info.serialNumber.empty()) {
    std::cout << " (" << OVString(122) << " " << frontend::DisplayName(info.serialNumber) << ")";
  }
  std::cout << ".\n";
  // The clock line appears only when the library reports a text for the server's clock offset.
  if (const std::string clock = frontend::LastServerClockOffsetText(); !clock.empty()) {
    std::cerr << clock << "\n";
  }
  OfferFirstPin(token, prompter);
  return kExitOk;
}

// Each entry lists the name, usage, one-line summary, longer help, options, the least and most
// positional arguments, and the handler.
const std::vector<Command> kCommands = {
    {"list", "[--json]", "list the tokens: name, state, mode, PIN, lock time left", "", {kJson}, 0, 0,
     RunList},
    {"info", "NAME [--json]", "show everything about one token", "", {kJson}, 1, 1, RunInfo},
    {"new", "NAME", "create a token (then activate it)",
     "Leading and trailing blanks are dropped; names differing only in letter case count as the\n"
     "same name.",
     {}, 1, 1, RunNew},
    {"activate", "NAME [--policy STRING] [--pin-stdin]",
     "manual activation: print the activation code, then set the token PIN",
     "Without --policy the default policy applies. The activation code alone goes to standard\n"
     "output. When the policy needs a PIN it is asked for twice at the terminal (leave it empty\n"
     "to set it later with set-pin), or read once from standard input with --pin-stdin.",
     {{"--policy", true, "STRING", "the token policy string from your administrator"}, kPinStdin}, 1, 1,
     RunActivate},
    {"enroll",
     "NAME (--url URL [--user ID] | --enrollment-string S | --qr IMAGE) [--password-stdin] "
     "[--timeout S]",
     "automatic enrollment with your enrollment server",
     "Creates the token when there is none of that name. The enrollment string from your\n"
     "administrator (base64) may carry the URL, user ID and password; --url and --user override\n"
     "it. The password, and an OTP PIN when the server asks for one, are read at the terminal\n"
     "without echo, or with --password-stdin one line each from standard input (then also the\n"
     "token PIN when the token needs one). With --qr the string is read from a QR code in a PNG\n"
     "or JPEG image (of an administrators' portal); the first code that holds one is used. A\n"
     "token made by a failed enrollment is removed again. When the server's clock and the\n"
     "computer's differ by more than a minute, a line on standard error says by how much.",
     {{"--url", true, "URL", "the enrollment server's address (https://...)"},
      {"--user", true, "ID", "your user ID at the enrollment server"},
      {"--enrollment-string", true, "S", "the enrollment string from your administrator (\"-\": read it from standard input)"},
      {"--qr", true, "IMAGE", "read the enrollment string from a QR code in a PNG or JPEG image (\"-\": standard input)"},
      {"--password-stdin", false, "", "read the password and PINs from standard input, one line each"},
      {"--timeout", true, "S", "seconds to wait for the server (default 60)"}},
     1, 1, RunEnroll},
    {"set-pin", "NAME [--pin-stdin]", "set the PIN of a token activated without one yet", "",
     {kPinStdin}, 1, 1, RunSetPin},
    {"code", "NAME [--challenge C] [--host N] [--next] [--pin-stdin]", "print a passcode",
     "Asks for the token PIN when the token has one. The passcode alone goes to standard output;\n"
     "for a time-based token the seconds it stays valid go to standard error, and a line when\n"
     "the system reports the computer's clock not synchronized.",
     {{"--challenge", true, "C", "the challenge code of a challenge-response token"},
      {"--host", true, "N", "the host number (1 to 9) of a multi-host token"},
      {"--next", false, "", "with fewer than 5 seconds left, wait for the next time step"},
      kPinStdin},
     1, 1, RunCode},
    {"change-pin", "NAME [--pin-stdin]", "change the token PIN",
     "With --pin-stdin two lines are read: the current PIN, then the new one.", {kPinStdin}, 1, 1,
     RunChangePin},
    {"rename", "NAME NEWNAME [--pin-stdin]", "give a token another name", "", {kPinStdin}, 2, 2,
     RunRename},
    {"reset", "NAME [--yes] [--pin-stdin]", "deactivate a token (it must be activated again)", "",
     {kYes, kPinStdin}, 1, 1, RunReset},
    {"delete", "NAME [--yes] [--pin-stdin]", "delete a token for good", "", {kYes, kPinStdin}, 1, 1,
     RunDelete},
    {"import-legacy", "[NAME]", "import a token kept by an earlier version",
     "Without NAME the token is named like a new token of the desktop application.", {}, 0, 1,
     RunImportLegacy},
};

}  // namespace

// The span refers to the static table, which lives until the program ends.
std::span<const Command> Commands() { return kCommands; }

}  // namespace ov::cli
