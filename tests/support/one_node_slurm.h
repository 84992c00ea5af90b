// A private one-node Slurm cluster for a test program: munged, slurmctld and slurmd from the
// machine's packages, with their key, configuration, sockets, state, logs and pid files in a
// folder of their own, started by the program and ended with it. The machine's own services and
// /etc are never touched; srun, sbatch and sinfo reach this cluster through SLURM_CONF.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace gongjv::testing {

class one_node_slurm {
 public:
  // Starts the daemons and waits, a few seconds at most, until the node takes jobs. Sets
  // SLURM_CONF for the programs this process starts, and clears every other SLURM_ variable,
  // so that a test run inside another cluster's job does not reach that cluster.
  one_node_slurm();
  // Ends every daemon it started and every process they started, whatever the tests did; a
  // guardian process does it for a test program that crashes or is killed.
  ~one_node_slurm();
  one_node_slurm(const one_node_slurm&) = delete;
  one_node_slurm& operator=(const one_node_slurm&) = delete;

  // Empty when the cluster runs; otherwise why it does not (not root, a daemon missing, or one
  // that failed, with the last lines it wrote).
  const std::string& why_not() const { return why_not_; }

 private:
  struct daemon {
    std::string name;
    pid_t pid;  // 0 once it has ended and been waited for
  };
  // Starts the daemon with its standard output and error in NAME.out; says why it cannot.
  std::string start(const std::string& name, const std::vector<std::string>& arguments);
  // Waits for ready, and says why not when a daemon ends first or it takes too long.
  bool wait_until(const std::function<bool()>& ready, const std::string& what);
  std::string failure(const std::string& what) const;
  void watch_over();

  temp_folder folder_;
  std::vector<daemon> daemons_;
  std::string node_;
  std::string why_not_;
  pid_t guardian_ = 0;
  int guardian_pipe_ = -1;
};

}  // namespace gongjv::testing
