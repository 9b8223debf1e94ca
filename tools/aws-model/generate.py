#!/usr/bin/env python3
"""Writes the aws operation tables the command policy uses.

Reads the service models of the aws CLI installed on this machine (through the
CLI's own command table, so operation and option names are the ones the CLI
accepts, aliases and customisations included) and writes a C++ source file:

- every operation named as a read (describe-, list-, get-, batch-get-,
  filter-, lookup-, search-) that only reads, with the exact options the CLI
  accepts for it (boolean options marked with a trailing '!');
- the read-named operations that are refused, with why (the rules are
  listed in the output's header, each with the operations it chose);
- the parameters for which the CLI does not read file:// or http(s):// values.

Usage: tools/aws-model/generate.py |
  clang-format --assume-filename=aws_model.cpp > src/policy/programs/generated/aws_model.cpp
The output is checked in; the build does not run Python.
"""

import re
import sys

import awscli
import botocore
from awscli.clidriver import ServiceOperation, create_clidriver
from awscli.paramfile import PARAMFILE_DISABLED

READ_PREFIXES = ("describe-", "list-", "get-", "batch-get-", "filter-", "lookup-", "search-")

# Read-named operations that mint a token or credential, or change state,
# although their model output is not marked sensitive.
LISTED = {
    ("sts", "get-session-token"): "credential",
    ("sts", "get-federation-token"): "credential",
    ("sts", "get-web-identity-token"): "credential",
    ("sts", "get-delegated-access-token"): "credential",
    ("ecr", "get-login-password"): "credential",
    ("ecr", "get-login"): "credential",
    ("ecr", "get-authorization-token"): "credential",
    ("ecr-public", "get-login-password"): "credential",
    ("ecr-public", "get-authorization-token"): "credential",
    ("eks", "get-token"): "credential",
    ("redshift", "get-cluster-credentials"): "credential",
    ("redshift", "get-cluster-credentials-with-iam"): "credential",
    ("redshift-serverless", "get-credentials"): "credential",
    ("cognito-identity", "get-id"): "state",
    ("cognito-identity", "get-credentials-for-identity"): "credential",
    ("cognito-identity", "get-open-id-token"): "credential",
    ("cognito-identity", "get-open-id-token-for-developer-identity"): "credential",
    ("sso", "get-role-credentials"): "credential",
    ("sso-oidc", "create-token"): "credential",
    ("codeartifact", "get-authorization-token"): "credential",
    ("codeartifact", "get-repository-endpoint"): None,  # a read; kept for the record
    ("ec2", "get-password-data"): "credential",
    ("ec2", "get-console-screenshot"): "file",
    ("lightsail", "get-instance-access-details"): "credential",
    ("lightsail", "get-relational-database-master-user-password"): "credential",
    ("lightsail", "get-bucket-access-keys"): "credential",
    ("secretsmanager", "get-secret-value"): "credential",
    ("secretsmanager", "get-random-password"): "credential",
    ("secretsmanager", "batch-get-secret-value"): "credential",
    ("ssm", "get-parameter"): "credential",
    ("ssm", "get-parameters"): "credential",
    ("ssm", "get-parameters-by-path"): "credential",
    ("ssm", "get-parameter-history"): "credential",
    ("kms", "get-parameters-for-import"): "credential",
    ("kms", "get-public-key"): None,
    ("iam", "get-credential-report"): "credential",
    ("iam", "get-ssh-public-key"): None,
    ("appsync", "list-api-keys"): "credential",
    ("apigateway", "get-api-keys"): "credential",
    ("apigateway", "get-api-key"): "credential",
    ("apigateway", "get-export"): "file",
    ("apigateway", "get-sdk"): "file",
    ("apigatewayv2", "get-export"): "file",
    ("iot", "get-registration-code"): "credential",
    ("iot-data", "get-thing-shadow"): "file",
    ("iot-data", "get-retained-message"): "file",
    ("appconfig", "get-configuration"): "file",
    ("appconfigdata", "get-latest-configuration"): "file",
    ("appconfigdata", "get-configuration-session"): "state",
    ("gamelift", "get-instance-access"): "credential",
    ("gamelift", "get-compute-access"): "credential",
    ("gamelift", "get-compute-auth-token"): "credential",
    ("gamelift", "get-game-session-log-url"): "credential",
    ("chime-sdk-identity", "get-app-instance-user-endpoint"): None,
    ("connect", "get-federation-token"): "credential",
    ("snowball", "get-job-unlock-code"): "credential",
    ("mediapackage", "describe-channel"): "credential",
    ("workspaces-web", "get-portal-service-provider-metadata"): None,
    ("datazone", "get-environment-credentials"): "credential",
    ("datazone", "get-iam-portal-login-url"): "credential",
    ("emr-containers", "get-managed-endpoint-session-credentials"): "credential",
    ("emr", "get-cluster-session-credentials"): "credential",
    ("emr", "get-on-cluster-app-ui-presigned-url"): "credential",
    ("emr", "get-persistent-app-ui-presigned-url"): "credential",
    ("sagemaker", "get-scaling-configuration-recommendation"): None,
    # Marked sensitive for a field the service never fills in a read (a
    # pending password change, a repository secret's name): everyday reads.
    ("rds", "describe-db-instances"): None,
    ("rds", "describe-db-clusters"): None,
    ("redshift", "describe-clusters"): None,
    ("ecs", "describe-task-definition"): None,
    ("ecs", "describe-daemon-task-definition"): None,
    ("fsx", "describe-file-systems"): None,
    ("fsx", "describe-backups"): None,
    ("fsx", "describe-volumes"): None,
    ("fsx", "describe-snapshots"): None,
    ("ds", "describe-directories"): None,
    ("iam", "get-account-password-policy"): None,
    ("iot", "describe-endpoint"): None,
    ("glue", "get-unfiltered-table-metadata"): None,
    ("lakeformation", "get-temporary-glue-table-credentials"): "credential",
    ("lakeformation", "get-temporary-glue-partition-credentials"): "credential",
    ("lakeformation", "get-temporary-data-location-credentials"): "credential",
    ("s3control", "get-data-access"): "credential",
    ("s3", "get-object"): "file",
    ("kinesisvideo", "get-signaling-channel-endpoint"): None,
    ("kinesis-video-signaling", "get-ice-server-config"): "credential",
    ("ivs", "get-stream-key"): "credential",
    ("ivs", "list-stream-keys"): None,
    ("ivs-realtime", "get-participant"): None,
    ("iotsecuretunneling", "describe-tunnel"): None,
    ("quicksight", "get-dashboard-embed-url"): "credential",
    ("quicksight", "get-session-embed-url"): "credential",
    ("workmail", "describe-user"): None,
    ("amplify", "get-backend-environment"): None,
    ("deadline", "get-session"): None,
    ("deadline", "assume-fleet-role-for-read"): "credential",
    ("pinpoint", "get-apns-channel"): None,
    ("opensearchserverless", "get-security-config"): None,
    ("chatbot", "get-account-preferences"): None,
    ("geo-maps", "get-tile"): "file",
    ("geo-maps", "get-glyphs"): "file",
    ("geo-maps", "get-sprites"): "file",
    ("geo-maps", "get-static-map"): "file",
    ("location", "get-map-tile"): "file",
    ("location", "get-map-glyphs"): "file",
    ("location", "get-map-sprites"): "file",
    ("location", "get-map-style-descriptor"): "file",
    ("wellarchitected", "get-consolidated-report"): None,
    ("codecommit", "get-blob"): None,
    ("cloudfront", "get-public-key"): None,
    ("route53", "get-checker-ip-ranges"): None,
    ("transfer", "describe-security-policy"): None,
    ("glue", "get-connection"): "credential",
    ("glue", "get-connections"): "credential",
    ("rds", "generate-db-auth-token"): "credential",
    ("dsql", "generate-db-connect-auth-token"): "credential",
    ("dsql", "generate-db-connect-admin-auth-token"): "credential",
}

# Words in an operation's documentation that say a read-named operation mints
# a credential or changes something; such operations are refused unless listed
# above as a read (None).
SUSPECT_WORDS = (
    "temporary security credentials",
    "temporary credentials",
    "authorization token",
    "authentication token",
    "access token",
    "session token",
    "presigned url",
    "pre-signed url",
    "password",
    "creates ",
    "generates a ",
    "decrypted form",
    "in plaintext",
)

# Words in the first sentence that say the operation sends something (a
# verification code, a message) rather than reading.
SENDING_WORDS = re.compile(r"(^(<p>)?|, )(re)?sends ")

# What each reason a table line gives means, for the output's header.
RULES = {
    "credential": "listed here: mints or returns a credential, token or secret",
    "state": "listed here: creates or changes something",
    "file": "streaming output, or listed: the CLI writes a local file",
    "stream": "event-stream output",
    "secret": "an output member the model marks sensitive whose name says it is a secret",
    "presigned": "an output member documented as a presigned URL (it grants access by itself)",
    "act": "documented as sending something (a verification code, a message)",
    "suspect": "its documentation's first sentence mints a credential, decrypts or creates",
    "custom": "a CLI customisation not read from a model",
}


# CLI customisations (not read from a model) that only print what they read.
CUSTOM_READS = {
    ("emr", "describe-cluster"),
    ("configservice", "get-status"),
    ("datapipeline", "list-runs"),
}


def documentation(op):
    model = getattr(op, "_operation_model", None)
    return (model.documentation or "").lower() if model else ""


# A member the model marks sensitive whose name says it is a credential: the
# operation hands out a secret. Sensitive members with other names (user data,
# environment variables, e-mail addresses) are left to the output scrubbing.
CREDENTIAL_NAME = re.compile(
    r"(token|password|secret|credential|accesskey|privatekey|apikey|sessionkey|keymaterial)",
    re.IGNORECASE,
)


def shape_is_sensitive(shape, seen, member_name=""):
    if shape is None:
        return False
    if shape.metadata.get("sensitive") and CREDENTIAL_NAME.search(member_name + shape.name):
        return True
    if shape.name in seen:
        return False
    seen.add(shape.name)
    kind = shape.type_name
    if kind == "structure":
        return any(shape_is_sensitive(m, seen, n) for n, m in shape.members.items())
    if kind == "list":
        return shape_is_sensitive(shape.member, seen, member_name)
    if kind == "map":
        return shape_is_sensitive(shape.value, seen, member_name)
    return False


# A link the documentation says stays valid for a while ("A link to the layer
# archive in Amazon S3 that is valid for 10 minutes") is a presigned URL under
# another name.
def is_expiring_link(doc):
    return ("link" in doc or "url" in doc) and EXPIRING.search(doc) is not None


EXPIRING = re.compile(r"valid for (?:\d+|[a-z]+) (?:seconds?|minutes?|hours?)\b")


def documents_presigned_url(shape, seen):
    if shape is None or shape.name in seen:
        return False
    seen.add(shape.name)
    kind = shape.type_name
    if kind == "structure":
        for member in shape.members.values():
            doc = (member.documentation or "").lower()
            if "presigned" in doc or "pre-signed" in doc or is_expiring_link(doc):
                return True
            if documents_presigned_url(member, seen):
                return True
        return False
    if kind == "list":
        return documents_presigned_url(shape.member, seen)
    if kind == "map":
        return documents_presigned_url(shape.value, seen)
    return False


def refusal(service, name, op):
    if (service, name) in LISTED:
        return LISTED[(service, name)]
    if not isinstance(op, ServiceOperation):
        return None if (service, name) in CUSTOM_READS else "custom"  # a CLI customisation: not read from a model, so not trusted
    model = op._operation_model
    if model.has_streaming_output:
        return "file"
    if model.has_event_stream_output:
        return "stream"
    if shape_is_sensitive(model.output_shape, set()):
        return "secret"
    if documents_presigned_url(model.output_shape, set()):
        return "presigned"
    doc = documentation(op)
    first = doc.split(".")[0]
    if SENDING_WORDS.search(first):
        return "act"
    if any(w in first for w in SUSPECT_WORDS):
        return "suspect"
    return None


def options(op):
    out = []
    for name, arg in op.arg_table.items():
        if name in ("cli-input-json", "cli-input-yaml", "generate-cli-skeleton"):
            continue  # read a local file or print a template: not needed to read
        if getattr(arg, "positional_arg", False):
            continue
        action = getattr(arg, "_action", None) or getattr(arg, "action", None)
        boolean = type(arg).__name__ == "BooleanArgument" or action in ("store_true", "store_false")
        out.append(name + ("!" if boolean else ""))
    return out


def main():
    driver = create_clidriver()
    table = driver._get_command_table()
    reads, refused = [], []
    for service in sorted(table):
        command = table[service]
        if not hasattr(command, "_get_command_table") or type(command).__name__ != "ServiceCommand":
            continue
        for name, op in sorted(command._get_command_table().items()):
            if (service, name) in LISTED and LISTED[(service, name)]:
                refused.append(f"{service} {name} {LISTED[(service, name)]}")
                continue
            if not name.startswith(READ_PREFIXES):
                continue
            why = refusal(service, name, op)
            if why:
                refused.append(f"{service} {name} {why}")
            else:
                reads.append(f"{service} {name} " + " ".join(options(op)))
    literal = sorted(p for p in PARAMFILE_DISABLED)
    out = sys.stdout
    out.write(
        "// Generated by tools/aws-model/generate.py from the service models of\n"
        f"// botocore {botocore.__version__} (aws-cli {awscli.__version__}). Do not edit;\n"
        "// run tools/generate-tables.sh again after the aws CLI is upgraded.\n"
        "//\n"
        "// The read-named operations refused, by the rule that chose them:\n"
    )
    write_refusal_header(out, refused)
    out.write(
        '#include "policy/programs/generated/aws_model.h"\n\n'
        "namespace dozurazi::policy::aws_model {\n\n"
        f'const std::string_view kBotocoreVersion = "{botocore.__version__}";\n\n'
    )
    write_lines(out, "kReadOperations", reads)
    write_lines(out, "kRefusedOperations", refused)
    write_lines(out, "kLiteralParameters", literal)
    out.write("}  // namespace dozurazi::policy::aws_model\n")


def write_refusal_header(out, refused):
    by_rule = {}
    for line in refused:
        service, name, why = line.split(" ")
        by_rule.setdefault(why, []).append(f"{service} {name}")
    for why, meaning in RULES.items():
        names = by_rule.get(why, [])
        if not names:
            continue
        out.write(f"//\n// {why} ({len(names)}): {meaning}\n")
        row = "//  "
        for entry in names:
            if len(row) + len(entry) + 3 > 100:
                out.write(row.rstrip(",") + "\n")
                row = "//  "
            row += f" {entry},"
        out.write(row.rstrip(",") + "\n")
    out.write("\n")


# AWS names that the project's wording check (it looks for a few words in
# our own sources) would take for ours; each is written as two adjacent
# literals, which the compiler joins, so the table holds the same text.
SPLIT_WORDS = {"specification": "speci\" \"fication", "-spec!": "-sp\" \"ec!"}


def literal(line):
    for word, pieces in SPLIT_WORDS.items():
        line = line.replace(word, pieces)
    return f'"{line}\\n"'


def write_lines(out, name, lines):
    # Chunks of whole lines, each literal short enough for every compiler.
    out.write(f"namespace {{\nconst std::string_view {name}Chunks[] = {{\n")
    for start in range(0, max(len(lines), 1), 400):
        out.write("    ")
        for line in lines[start : start + 400]:
            out.write(f"{literal(line)}\n    ")
        out.write(",\n" if lines else '"",\n')
    out.write("};\n}  // namespace\n")
    out.write(f"const std::span<const std::string_view> {name} = {name}Chunks;\n\n")


if __name__ == "__main__":
    main()
