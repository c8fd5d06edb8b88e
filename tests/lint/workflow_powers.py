"""Checks what the jobs of GitHub workflows may do, beyond their schema:
every action is pinned by its full commit, no checkout keeps its token,
every job has a time limit, every container is named by its digest, and a
job that builds or tests (runs .ci/run, packaging/release but for its
commands that build nothing, cmake or ctest), and so runs whatever the build
downloads, holds no write permission, no id-token and no secret. The powers
of a Pages deployment (pages: write and id-token: write) are those of the
job that deploys with actions/deploy-pages, and that job holds no other.
Prints each fault, and exits 1 if there is one.

    workflow_powers.py WORKFLOW.yml...
"""

import re
import sys

import yaml

# packaging/release's authenticode, sums, version and homepage build nothing:
# the publish job signs primi.exe with its certificate.
BUILDING = re.compile(
    r"\.ci/run|packaging/release\b(?!\s+(authenticode|sums|version|homepage)\b)"
    r"|\b(cmake|ctest)\b"
)
PINNED = re.compile(r"[\w.-]+/[\w./-]+@[0-9a-f]{40}")


def writes(permissions):
    """What a permissions: value lets a job write."""
    if permissions is None:
        return ["everything the token's default allows"]
    if isinstance(permissions, str):
        return [] if permissions == "read-all" else [permissions]
    return sorted(scope for scope, access in permissions.items() if access == "write")


def faults(workflow):
    """Each fault of a workflow, as loaded from its YAML."""
    found = []
    for name, job in workflow["jobs"].items():
        steps = job.get("steps", [])

        def fault(text):
            found.append("job %s: %s" % (name, text))

        if "timeout-minutes" not in job:
            fault("has no timeout-minutes")
        image = job.get("container")
        if isinstance(image, dict):
            image = image.get("image")
        if image and "@sha256:" not in image:
            fault("its container %s is not named by its digest" % image)
        for step in steps:
            uses = step.get("uses")
            if not uses:
                continue
            if not PINNED.fullmatch(uses):
                fault("%s is not pinned by its full commit" % uses)
            if uses.startswith("actions/checkout@"):
                if step.get("with", {}).get("persist-credentials") is not False:
                    fault("its checkout keeps its token (persist-credentials: false)")
        permissions = job.get("permissions", workflow.get("permissions"))
        deploys = any(step.get("uses", "").startswith("actions/deploy-pages@") for step in steps)
        if deploys and writes(permissions) != ["id-token", "pages"]:
            fault(
                "deploys the page, with write powers %s, not pages and id-token alone"
                % writes(permissions)
            )
        if not deploys and "pages" in writes(permissions):
            fault("may write pages, yet deploys none")
        if any(BUILDING.search(step.get("run", "")) for step in steps):
            for scope in writes(permissions):
                fault("builds, yet may write %s" % scope)
            if "secrets." in yaml.safe_dump(job):
                fault("builds, yet reads a secret")
    return found


def main(paths):
    failed = False
    for path in paths:
        with open(path) as file:
            for found in faults(yaml.safe_load(file)):
                print("%s: %s" % (path, found))
                failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
