// dozurazi-mock-service: the scriptable stand-in for the hosted service as a
// process, for end-to-end tests and the demo. Prints the port it listens on as
// one line on stdout, then serves until SIGINT or SIGTERM.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "mock_service.h"

namespace {

int Usage() {
  std::cerr << "usage: dozurazi-mock-service [--port N] [--scenario FILE] [--record FILE]\n"
               "                             [--tls-cert FILE --tls-key FILE] [--host ADDR]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace dozurazi;
  mock::MockOptions options;
  std::string scenario_path;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    const char* v = nullptr;
    if (arg == "--port" && (v = value())) {
      options.port = std::atoi(v);
    } else if (arg == "--scenario" && (v = value())) {
      scenario_path = v;
    } else if (arg == "--record" && (v = value())) {
      options.record_path = v;
    } else if (arg == "--tls-cert" && (v = value())) {
      options.tls_cert = v;
    } else if (arg == "--tls-key" && (v = value())) {
      options.tls_key = v;
    } else if (arg == "--host" && (v = value())) {
      options.host = v;
    } else {
      return Usage();
    }
  }
  if (options.tls_cert.empty() != options.tls_key.empty()) return Usage();

  mock::Scenario scenario;
  if (!scenario_path.empty()) {
    std::ifstream in(scenario_path);
    if (!in) {
      std::cerr << "dozurazi-mock-service: cannot read " << scenario_path << "\n";
      return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    auto parsed = mock::ParseScenario(text.str());
    if (!parsed) {
      std::cerr << "dozurazi-mock-service: " << parsed.error().message() << "\n";
      return 1;
    }
    scenario = std::move(*parsed);
  }

  // Block the stop signals in every thread; the main thread waits for them.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  auto service = mock::MockService::Start(std::move(scenario), options);
  if (!service) {
    std::cerr << "dozurazi-mock-service: " << service.error().message() << "\n";
    return 1;
  }
  std::printf("%d\n", (*service)->Port());
  std::fflush(stdout);

  int signal = 0;
  sigwait(&stop_signals, &signal);
  (*service)->Stop();
  return 0;
}
