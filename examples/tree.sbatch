#!/bin/sh
# A tree made by 4 processes of a Slurm job, each its share, and then checked by them:
#   sbatch tree.sbatch 6 10 /shared/t/                 # 1,111,110 folders
#   sbatch tree.sbatch --files 10 --size 4K 5 10 /shared/t/
# The arguments are wenjian's (LAYERS FOLDERS LOCATION and any options); the location must be
# one folder that every node of the job sees. The output goes to wenjian-JOBID.out in the folder
# sbatch was started in, and ends with "made and checked" when the tree is there exactly.
#SBATCH --job-name=wenjian
#SBATCH --ntasks=4
#SBATCH --output=wenjian-%j.out
set -e
srun wenjian --part launcher --stats "$@"
srun wenjian --part launcher --check "$@"
echo "made and checked by $SLURM_NTASKS processes: wenjian $*"
